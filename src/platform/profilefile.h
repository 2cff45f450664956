// Settings-file access shared by both programs. Nothing is cached: every
// read goes to the file and falls back to the caller's default; every
// write is a read-modify-write of the whole file under an advisory lock,
// replaced atomically, so two programs writing one file never lose each
// other's keys and a crash never leaves a truncated file.
//
// A file that exists but cannot be read (permissions, an I/O error) reads
// as empty, so callers run on their defaults, and is never written over:
// every write fails until it can be read again. The failure is logged
// once and reported to the program's error handler.
#pragma once

#include "profiledocument.h"

#include <QString>

#include <functional>
#include <optional>

namespace tivor {

class ProfileStatus {
public:
    enum class Code { Ok, InvalidName, Locked, WriteFailed, ReadFailed };

    ProfileStatus() = default;
    ProfileStatus(Code code, QString message) : code_(code), message_(std::move(message)) {}

    bool ok() const { return code_ == Code::Ok; }
    Code code() const { return code_; }
    const QString &message() const { return message_; }

private:
    Code code_ = Code::Ok;
    QString message_;
};

// Integers are decimal with an optional leading "-"; anything else,
// including a number that does not fit, is not an integer.
std::optional<int> parseProfileInteger(QStringView text);

class ProfileFile {
public:
    explicit ProfileFile(QString path);

    const QString &path() const { return path_; }

    // One read of the whole file, for callers that look up many keys.
    ProfileDocument read() const;

    QString readString(QStringView section, QStringView key, const QString &defaultValue = {}) const;
    int readInteger(QStringView section, QStringView key, int defaultValue) const;
    // Yes for any non-zero number.
    bool readBool(QStringView section, QStringView key, bool defaultValue) const;

    bool sectionExists(QStringView section) const;
    bool keyExists(QStringView section, QStringView key) const;
    QStringList sections() const;
    QStringList keys(QStringView section) const;
    QList<std::pair<QString, QString>> entries(QStringView section) const;

    ProfileStatus writeString(QStringView section, QStringView key, QStringView value);
    ProfileStatus writeInteger(QStringView section, QStringView key, int value);
    ProfileStatus writeBool(QStringView section, QStringView key, bool value);
    ProfileStatus deleteKey(QStringView section, QStringView key);
    ProfileStatus eraseSection(QStringView section);

    // Several edits as one locked read-modify-write. When the edit refuses
    // a name or value the file is left as it was.
    ProfileStatus update(const std::function<void(ProfileDocument &)> &edit);

    // For tests: a read that fails with this reason for the files it
    // names (an empty reason reads normally). Empty: every read is real.
    using ReadFailure = std::function<QString(const QString &path)>;
    static void setReadFailureForTests(ReadFailure failure);

private:
    // The file's document; nothing when it exists but cannot be read.
    std::optional<ProfileDocument> load() const;

    QString path_;
};

} // namespace tivor
