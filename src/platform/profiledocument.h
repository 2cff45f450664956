// The text of one settings file, parsed into lines and edited in place.
// Lines that are not touched (comments, unknown keys, junk) are written
// back as they were, in the same order. No I/O here: ProfileFile reads,
// locks and replaces the file around a document.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace tivor {

class ProfileDocument {
public:
    static ProfileDocument parse(QByteArrayView bytes);

    // Windows-1252 text, every line ended by CR LF.
    QByteArray serialize() const;

    // Section and key names match case-insensitively; with duplicates the
    // first section, and the first key within it, wins.
    std::optional<QString> value(QStringView section, QStringView key) const;
    bool hasSection(QStringView section) const;
    QStringList sections() const;
    QStringList keys(QStringView section) const;
    QList<std::pair<QString, QString>> entries(QStringView section) const;

    // Edits. A name that could break the file's structure (CR, LF, NUL or
    // "=", a leading "[" or ";", empty; a "]" in a section name) and a value holding CR, LF or NUL
    // are refused: nothing changes and refused() becomes true.
    bool setValue(QStringView section, QStringView key, QStringView value);
    bool removeKey(QStringView section, QStringView key);
    bool removeSection(QStringView section);

    bool refused() const { return refused_; }
    bool modified() const { return modified_; }

    static bool isValidName(QStringView name);
    static bool isValidSectionName(QStringView name);
    static bool isValidValue(QStringView value);

private:
    enum class Kind { Other, Section, Entry };
    struct Line {
        QString text;
        Kind kind = Kind::Other;
        QString name;  // section name or key
        QString value; // entry value, unquoted and trimmed
    };

    // [first, end) line range of the first section with this name;
    // first is the header line. Empty optional when absent.
    std::optional<std::pair<std::size_t, std::size_t>> sectionRange(QStringView section) const;
    static Line parseLine(QString text);

    std::vector<Line> lines_;
    bool refused_ = false;
    bool modified_ = false;
};

} // namespace tivor
