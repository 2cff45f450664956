/*
 * Keeps a settings file as a list of lines, each holding its original text plus a parsed kind,
 * name and value, so untouched lines are written back with their original text. parse decodes
 * Windows-1252 line by line through parseLine. Lookups go through sectionRange, which finds the
 * first matching section header and the lines up to the next header. Edits replace or insert whole
 * lines, built as text and reparsed, and set the modified flag; only setValue can set the refused
 * flag.
 */
#include "profiledocument.h"

#include "windows1252.h"

namespace tivor {
namespace {

// Blanks only: a CR or LF around a name must still be seen, and refused.
QStringView trimBlanks(QStringView text)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return text;
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString unquote(QString value)
{
    // Only matching outer quotes are removed: 'a' becomes a, while 'a" is kept whole, and a lone
    // quote is too short to strip.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

ProfileDocument::Line ProfileDocument::parseLine(QString text)
{
    Line line;
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.indexOf(u']');
        line.kind = Kind::Section;
        // Without a closing bracket the rest of the line is the name, so "[Main" names the section
        // Main.
        line.name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
    } else if (!trimmed.startsWith(u';')) {
        const qsizetype eq = trimmed.indexOf(u'=');
        // A line that starts with "=" or holds no "=" stays Other and is only carried through
        // unchanged.
        if (eq > 0) {
            QString key = trimmed.left(eq).trimmed();
            if (!key.isEmpty()) {
                line.kind = Kind::Entry;
                line.name = std::move(key);
                line.value = unquote(trimmed.mid(eq + 1).trimmed());
            }
        }
    }
    // The untrimmed original text is what serialize writes back.
    line.text = std::move(text);
    return line;
}

ProfileDocument ProfileDocument::parse(QByteArrayView bytes)
{
    // A UTF-8 byte order mark is dropped and is not restored by serialize.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);

    ProfileDocument doc;
    qsizetype start = 0;
    // Lines end in CR LF, LF or a CR alone (as some editors save).
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        qsizetype next = end + 1;
        // A CR directly followed by LF counts as one ending, so "a\r\n\r\nb" gives the lines a,
        // empty and b. A final line ending adds no empty line, because the loop stops at the end
        // of the bytes.
        if (end < bytes.size() && bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n')
            ++next;
        doc.lines_.push_back(parseLine(fromWindows1252(bytes.sliced(start, end - start))));
        start = next;
    }
    return doc;
}

QByteArray ProfileDocument::serialize() const
{
    QByteArray out;
    for (const Line &line : lines_) {
        out += toWindows1252(line.text);
        out += "\r\n";
    }
    return out;
}

std::optional<std::pair<std::size_t, std::size_t>>
ProfileDocument::sectionRange(QStringView section) const
{
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != Kind::Section || !sameName(lines_[i].name, section))
            continue;
        std::size_t end = i + 1;
        // A section runs to the next header of any name, so a second header with the same name
        // starts a separate range that lookups never reach.
        while (end < lines_.size() && lines_[end].kind != Kind::Section)
            ++end;
        return std::pair{i, end};
    }
    return std::nullopt;
}

std::optional<QString> ProfileDocument::value(QStringView section, QStringView key) const
{
    const auto range = sectionRange(section);
    if (!range)
        return std::nullopt;
    for (std::size_t i = range->first + 1; i < range->second; ++i) {
        if (lines_[i].kind == Kind::Entry && sameName(lines_[i].name, key))
            return lines_[i].value;
    }
    return std::nullopt;
}

bool ProfileDocument::hasSection(QStringView section) const
{
    return sectionRange(section).has_value();
}

QStringList ProfileDocument::sections() const
{
    QStringList names;
    for (const Line &line : lines_) {
        // Duplicate sections are listed once, under the spelling of their first header.
        if (line.kind == Kind::Section && !names.contains(line.name, Qt::CaseInsensitive))
            names.append(line.name);
    }
    return names;
}

QList<std::pair<QString, QString>> ProfileDocument::entries(QStringView section) const
{
    QList<std::pair<QString, QString>> result;
    const auto range = sectionRange(section);
    if (!range)
        return result;
    QStringList seen;
    for (std::size_t i = range->first + 1; i < range->second; ++i) {
        const Line &line = lines_[i];
        // A repeated key is listed once, with the value of its first occurrence, matching what
        // value() returns.
        if (line.kind != Kind::Entry || seen.contains(line.name, Qt::CaseInsensitive))
            continue;
        seen.append(line.name);
        result.append({line.name, line.value});
    }
    return result;
}

QStringList ProfileDocument::keys(QStringView section) const
{
    QStringList names;
    for (const auto &entry : entries(section))
        names.append(entry.first);
    return names;
}

bool ProfileDocument::isValidName(QStringView name)
{
    name = trimBlanks(name);
    if (name.isEmpty() || name.startsWith(u'[') || name.startsWith(u';'))
        return false;
    for (QChar c : name) {
        if (c == u'\r' || c == u'\n' || c == QChar(0) || c == u'=')
            return false;
    }
    return true;
}

bool ProfileDocument::isValidSectionName(QStringView name)
{
    // A "]" would end the header early and move the keys elsewhere.
    return isValidName(name) && !name.contains(u']');
}

bool ProfileDocument::isValidValue(QStringView value)
{
    for (QChar c : value) {
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            return false;
    }
    return true;
}

bool ProfileDocument::setValue(QStringView section, QStringView key, QStringView value)
{
    // Blanks around a name are not part of it when the file is read.
    section = trimBlanks(section);
    key = trimBlanks(key);
    // A refused edit sets the refused flag, which stays set; ProfileFile::update then writes
    // nothing at all.
    if (!isValidSectionName(section) || !isValidName(key) || !isValidValue(value)) {
        refused_ = true;
        return false;
    }
    const auto range = sectionRange(section);
    if (!range) {
        // A new section is appended at the end, preceded by one blank separator line unless the
        // last line is already blank.
        if (!lines_.empty() && !lines_.back().text.trimmed().isEmpty())
            lines_.push_back(parseLine(QString()));
        lines_.push_back(parseLine(u'[' + section.toString() + u']'));
        lines_.push_back(parseLine(key.toString() + u'=' + value.toString()));
        modified_ = true;
        return true;
    }
    std::size_t insertAt = range->first + 1;
    for (std::size_t i = range->first + 1; i < range->second; ++i) {
        Line &line = lines_[i];
        if (line.kind == Kind::Entry && sameName(line.name, key)) {
            // An unchanged value leaves the line untouched, original quoting and spacing included,
            // and the document unmodified. A changed value rebuilds the line as name=value,
            // keeping the stored spelling of the name.
            if (line.value != value) {
                line = parseLine(line.name + u'=' + value.toString());
                modified_ = true;
            }
            return true;
        }
        // The new key goes after the section's last non-blank line, so trailing blank lines stay
        // before the next header: for [A], x=1, a blank line, [B], it is inserted at index 2.
        if (!line.text.trimmed().isEmpty())
            insertAt = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                  parseLine(key.toString() + u'=' + value.toString()));
    modified_ = true;
    return true;
}

bool ProfileDocument::removeKey(QStringView section, QStringView key)
{
    const auto range = sectionRange(section);
    if (!range)
        return false;
    bool removed = false;
    // Walking backwards keeps the indices still to be visited valid after each erase, so every
    // duplicate of the key is removed.
    for (std::size_t i = range->second; i-- > range->first + 1;) {
        if (lines_[i].kind == Kind::Entry && sameName(lines_[i].name, key)) {
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    }
    modified_ = modified_ || removed;
    return removed;
}

bool ProfileDocument::removeSection(QStringView section)
{
    // Every copy goes: erasing only the first would bring a stale
    // duplicate to light.
    bool removed = false;
    while (const auto range = sectionRange(section)) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->first),
                     lines_.begin() + static_cast<std::ptrdiff_t>(range->second));
        removed = true;
    }
    modified_ = modified_ || removed;
    return removed;
}

} // namespace tivor
