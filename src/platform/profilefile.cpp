/*
 * Reads and writes settings files through ProfileDocument. Every read loads and parses the whole
 * file again. A missing file reads as an empty document; one that cannot be read also reads as
 * empty, but is reported once through the log and the error reports until a later read succeeds.
 * Every write runs update(), which takes an exclusive flock on a companion .lock file, reloads the
 * file under that lock, applies the edit, and saves through QSaveFile only when the document
 * changed and nothing was refused.
 */
#include "profilefile.h"

#include "errorreports.h"
#include "logging.h"

#include <QMutex>
#include <QSet>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tivor {
namespace {

// Writers hold the lock for a few milliseconds; a peer holding it far
// longer is stuck, and a settings write must not hang the program.
constexpr auto kLockWait = std::chrono::seconds(5);

// The lock lives beside the file: a lock on the file itself would be lost
// the moment a writer renames a new file over it.
class LockGuard {
public:
    explicit LockGuard(const QString &path)
    {
        // The lock file is created when absent and is left in place afterwards; closing the
        // descriptor is what releases the lock.
        const QByteArray lockPath = QFile::encodeName(path + QStringLiteral(".lock"));
        fd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            error_ = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + kLockWait;
        // A non-blocking attempt is repeated every half millisecond, with EINTR also retried,
        // until the 5 s limit; any other error ends the wait at once.
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                error_ = QString::fromLocal8Bit(std::strerror(errno));
                return;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                error_ = QStringLiteral("timed out waiting for the lock");
                return;
            }
            QThread::usleep(500);
        }
        locked_ = true;
    }
    ~LockGuard()
    {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
    }
    LockGuard(const LockGuard &) = delete;
    LockGuard &operator=(const LockGuard &) = delete;

    bool locked() const { return locked_; }
    const QString &error() const { return error_; }

private:
    int fd_ = -1;
    bool locked_ = false;
    QString error_;
};

} // namespace

// Only "-" and digits pass the check, so "+5", " 5" and "-" are refused. toInt then rejects values
// beyond int's range, so "2147483648" gives nothing while "-2147483648" fits.
std::optional<int> parseProfileInteger(QStringView text)
{
    const QStringView digits = text.startsWith(u'-') ? text.sliced(1) : text;
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

ProfileFile::ProfileFile(QString path) : path_(std::move(path)) {}

namespace {

// Process-wide test hook, empty unless set by setReadFailureForTests.
ProfileFile::ReadFailure &readFailure()
{
    static ProfileFile::ReadFailure failure;
    return failure;
}

// Files that could not be read, each reported once until it reads again.
class UnreadableFiles {
public:
    // The path is recorded under the mutex, but the message is logged and reported after the mutex
    // is released.
    void failed(const QString &path, const QString &reason)
    {
        {
            const QMutexLocker lock(&mutex_);
            if (paths_.contains(path))
                return;
            paths_.insert(path);
        }
        const QString message = QStringLiteral("Erro ao ler %1: %2. As configurações deste arquivo não serão gravadas "
                                               "até que ele possa ser lido.")
                                    .arg(path, reason);
        qCCritical(lcPlatform).noquote() << message;
        ErrorReports::instance().report(message, QStringLiteral("EReadError"));
    }
    void readable(const QString &path)
    {
        const QMutexLocker lock(&mutex_);
        if (paths_.remove(path))
            qCInfo(lcPlatform) << path << "can be read again";
    }

private:
    QMutex mutex_;
    QSet<QString> paths_;
};

UnreadableFiles &unreadableFiles()
{
    static UnreadableFiles files;
    return files;
}

} // namespace

void ProfileFile::setReadFailureForTests(ReadFailure failure)
{
    readFailure() = std::move(failure);
}

std::optional<ProfileDocument> ProfileFile::load() const
{
    QFile file(path_);
    QString reason = readFailure() ? readFailure()(path_) : QString();
    if (reason.isEmpty()) {
        // A missing file is not a failure: it reads as an empty document, and the first write
        // creates it.
        if (!file.exists())
            return ProfileDocument();
        if (file.open(QIODevice::ReadOnly)) {
            QByteArray bytes = file.readAll();
            // An error during readAll still counts as unreadable, so a partial file is never
            // parsed.
            if (file.error() == QFileDevice::NoError) {
                unreadableFiles().readable(path_);
                return ProfileDocument::parse(bytes);
            }
        }
        reason = file.errorString();
    }
    unreadableFiles().failed(path_, reason);
    return std::nullopt;
}

ProfileDocument ProfileFile::read() const
{
    return load().value_or(ProfileDocument());
}

QString ProfileFile::readString(QStringView section, QStringView key, const QString &defaultValue) const
{
    return read().value(section, key).value_or(defaultValue);
}

int ProfileFile::readInteger(QStringView section, QStringView key, int defaultValue) const
{
    const auto text = read().value(section, key);
    if (!text)
        return defaultValue;
    // A value that is not a plain integer, such as "yes" or "1.5", also yields the default.
    return parseProfileInteger(*text).value_or(defaultValue);
}

bool ProfileFile::readBool(QStringView section, QStringView key, bool defaultValue) const
{
    // The default is passed on as 1 or 0, so a missing or non-numeric key gives back defaultValue,
    // and "-3" reads as true.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool ProfileFile::sectionExists(QStringView section) const
{
    return read().hasSection(section);
}

bool ProfileFile::keyExists(QStringView section, QStringView key) const
{
    return read().value(section, key).has_value();
}

QStringList ProfileFile::sections() const
{
    return read().sections();
}

QStringList ProfileFile::keys(QStringView section) const
{
    return read().keys(section);
}

QList<std::pair<QString, QString>> ProfileFile::entries(QStringView section) const
{
    return read().entries(section);
}

ProfileStatus ProfileFile::update(const std::function<void(ProfileDocument &)> &edit)
{
    LockGuard lock(path_);
    if (!lock.locked()) {
        qCWarning(lcPlatform) << "cannot lock" << path_ << lock.error();
        return {ProfileStatus::Code::Locked, lock.error()};
    }
    // Reading only once the lock is held means a peer's write made between an earlier read and
    // this one cannot be lost.
    std::optional<ProfileDocument> loaded = load();
    if (!loaded) {
        qCWarning(lcPlatform) << "not written:" << path_ << "cannot be read";
        return {ProfileStatus::Code::ReadFailed, QStringLiteral("the file cannot be read")};
    }
    ProfileDocument &doc = *loaded;
    edit(doc);
    // A single refused edit discards all of the callback's changes, including edits that succeeded
    // before it.
    if (doc.refused())
        return {ProfileStatus::Code::InvalidName,
                QStringLiteral("a section, key or value would break the file")};
    // Nothing is written when no edit changed anything; the status is Ok and the file is left as
    // it was.
    if (!doc.modified())
        return {};

    // QSaveFile writes a temporary file beside the target, syncs it and
    // renames it over the target, keeping the target's permissions.
    QSaveFile file(path_);
    // A failed open, write or commit leaves the target as it was, because the temporary file is
    // never renamed over it.
    if (!file.open(QIODevice::WriteOnly) || file.write(doc.serialize()) < 0 || !file.commit()) {
        qCWarning(lcPlatform) << "cannot write" << path_ << file.errorString();
        return {ProfileStatus::Code::WriteFailed, file.errorString()};
    }
    return {};
}

ProfileStatus ProfileFile::writeString(QStringView section, QStringView key, QStringView value)
{
    return update([&](ProfileDocument &doc) { doc.setValue(section, key, value); });
}

ProfileStatus ProfileFile::writeInteger(QStringView section, QStringView key, int value)
{
    return writeString(section, key, QString::number(value));
}

ProfileStatus ProfileFile::writeBool(QStringView section, QStringView key, bool value)
{
    // Booleans are stored as 1 or 0, the form readBool reads back.
    return writeString(section, key, value ? u"1" : u"0");
}

ProfileStatus ProfileFile::deleteKey(QStringView section, QStringView key)
{
    return update([&](ProfileDocument &doc) { doc.removeKey(section, key); });
}

ProfileStatus ProfileFile::eraseSection(QStringView section)
{
    return update([&](ProfileDocument &doc) { doc.removeSection(section); });
}

} // namespace tivor
