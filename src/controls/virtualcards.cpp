/*
 * Turns the sections of an ini file into capture devices. devices() lists each section that has a
 * Source key, with its channel count. open() reads the profile again and builds an AudioInput from
 * the section's Source. A "file:" source becomes a FileInput: it reads through an AudioFileReader,
 * can rewind at the end, and in realtime mode sleeps until the frames would have played at
 * kCaptureRate. A "fifo:" source becomes a FifoInput: it polls a non-blocking descriptor and hands
 * back whole frames only. Both inputs watch an atomic flag that interrupt() sets, so another
 * thread can stop a read that is waiting.
 */
#include "virtualcards.h"

#include "decoderfile.h"
#include "logging.h"
#include "streamanalyzer.h"

#include "platform/folders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tivor::controls {
namespace {

QString resolve(const QString &path)
{
    // A relative path gets the program folder prepended by plain string concatenation; an absolute
    // path passes through unchanged.
    return QDir::isRelativePath(path) ? folders::programFolder() + path : path;
}

class FileInput final : public AudioInput {
public:
    FileInput(std::unique_ptr<AudioFileReader> file, bool loop, bool realtime)
        : file_(std::move(file)), loop_(loop), realtime_(realtime)
    {
        clock_.start();
    }
    int channels() const override { return file_->channels(); }

    int read(int16_t *frames, int maxFrames, QString *error) override
    {
        int n = file_->read(frames, maxFrames, error);
        // At the end of the file (0 frames) with looping on, the reader is rewound and read once
        // more. A file that still yields 0 after the rewind ends the capture with 0.
        if (n == 0 && loop_) {
            if (!file_->rewind(error))
                return -1;
            n = file_->read(frames, maxFrames, error);
        }
        // An error (negative) or the end (0) is returned without being counted in delivered_.
        if (n <= 0)
            return n;
        if (realtime_) {
            // A real card delivers these frames only once they have played.
            const qint64 due = (delivered_ + n) * 1000 / kCaptureRate;
            const qint64 wait = due - clock_.elapsed();
            if (wait > 0)
                QThread::msleep(static_cast<unsigned long>(wait));
            // An interrupt during the sleep drops the frames just read and reports an end (0)
            // instead.
            if (interrupted_)
                return 0;
        }
        // delivered_ counts every frame since construction, across rewinds too, so the pacing
        // keeps following the one clock started in the constructor.
        delivered_ += n;
        return n;
    }
    void interrupt() override { interrupted_ = true; }

private:
    std::unique_ptr<AudioFileReader> file_;
    bool loop_;
    bool realtime_;
    qint64 delivered_ = 0;
    QElapsedTimer clock_;
    std::atomic<bool> interrupted_{false};
};

class FifoInput final : public AudioInput {
public:
    FifoInput(int fd, int channels) : fd_(fd), channels_(channels) {}
    ~FifoInput() override { ::close(fd_); }
    int channels() const override { return channels_; }

    int read(int16_t *frames, int maxFrames, QString *error) override
    {
        // The FIFO carries 2-byte samples, so a frame is 2 bytes for mono and 4 for stereo.
        const std::size_t frameBytes = static_cast<std::size_t>(channels_) * sizeof(int16_t);
        while (!interrupted_) {
            pollfd p{fd_, POLLIN, 0};
            // The 100 ms timeout lets the loop check interrupted_ regularly even when no data
            // arrives.
            const int ready = ::poll(&p, 1, 100);
            if (ready < 0 && errno != EINTR) {
                *error = QString::fromLocal8Bit(std::strerror(errno));
                return -1;
            }
            // A timeout (0) or an interrupted poll (EINTR) goes round again.
            if (ready <= 0)
                continue;
            // Whole frames only: a partial one waits in partial_.
            char *out = reinterpret_cast<char *>(frames);
            // The leftover bytes of a partial frame go to the front of the caller's buffer. The
            // new bytes follow them, and the read size is reduced by the same amount so the total
            // never exceeds maxFrames frames.
            if (!partial_.empty())
                std::memcpy(out, partial_.data(), partial_.size());
            const ssize_t got = ::read(fd_, out + partial_.size(),
                                       static_cast<std::size_t>(maxFrames) * frameBytes - partial_.size());
            if (got == 0)
                return 0; // the writer went away
            if (got < 0) {
                // Poll reported ready but nothing could be read yet; wait again.
                if (errno == EAGAIN || errno == EINTR)
                    continue;
                *error = QString::fromLocal8Bit(std::strerror(errno));
                return -1;
            }
            const std::size_t bytes = partial_.size() + static_cast<std::size_t>(got);
            // Example, stereo (frameBytes 4): 2 leftover bytes plus 9 new ones make 11. whole is
            // 8, so 2 frames are returned and 3 bytes stay in partial_.
            const std::size_t whole = bytes / frameBytes * frameBytes;
            // When fewer bytes than one frame have arrived, whole is 0. They are all kept and the
            // loop waits for more.
            partial_.assign(out + whole, out + bytes);
            if (whole > 0)
                return static_cast<int>(whole / frameBytes);
        }
        // Reached only after interrupt(); the caller sees it as an end.
        return 0;
    }
    void interrupt() override { interrupted_ = true; }

private:
    int fd_;
    int channels_;
    // Between calls this holds fewer bytes than one frame.
    std::vector<char> partial_;
    std::atomic<bool> interrupted_{false};
};

} // namespace

VirtualCards::VirtualCards(QString iniPath) : ini_(std::move(iniPath)) {}

QList<AudioDeviceInfo> VirtualCards::devices() const
{
    QList<AudioDeviceInfo> cards;
    // The profile is read again on every call, so edits to the file show on the next listing.
    const ProfileDocument doc = ini_.read();
    for (const QString &name : doc.sections()) {
        // Only sections with a Source key are listed. A missing or non-numeric Channels gives 2,
        // and unlike open() no 1-or-2 check is made here.
        if (doc.value(name, u"Source").has_value())
            cards.append({name, parseProfileInteger(doc.value(name, u"Channels").value_or("2")).value_or(2)});
    }
    return cards;
}

// The requested channel count is not used: a file gives its own count, and a FIFO uses its
// Channels key.
std::unique_ptr<AudioInput> VirtualCards::open(const QString &device, int, QString *error)
{
    const ProfileDocument doc = ini_.read();
    // A section without Source gives an empty string, which matches neither prefix and ends in the
    // error below.
    const QString source = doc.value(device, u"Source").value_or(QString());
    if (source.startsWith(u"file:")) {
        auto file = std::make_unique<AudioFileReader>();
        // mid(5) strips the prefix; "file:" and "fifo:" are both five characters long.
        if (!file->open(resolve(source.mid(5)), error))
            return nullptr;
        // A reader warning is logged, but the file still opens.
        if (!file->warning().isEmpty())
            qCWarning(lcControls).noquote() << file->warning();
        // Loop defaults to off and Realtime to on. A value that is not an integer falls back to
        // the same default.
        const bool loop = parseProfileInteger(doc.value(device, u"Loop").value_or("0")).value_or(0) != 0;
        const bool realtime = parseProfileInteger(doc.value(device, u"Realtime").value_or("1")).value_or(1) != 0;
        return std::make_unique<FileInput>(std::move(file), loop, realtime);
    }
    if (source.startsWith(u"fifo:")) {
        const int channels = parseProfileInteger(doc.value(device, u"Channels").value_or("2")).value_or(2);
        if (channels != 1 && channels != 2) {
            *error = QStringLiteral("%1: Channels is 1 or 2").arg(device);
            return nullptr;
        }
        // Non-blocking, so opening does not wait for a writer.
        const int fd = ::open(QFile::encodeName(resolve(source.mid(5))).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // The error names the path without its prefix, followed by the system's message for errno.
        if (fd < 0) {
            *error = QStringLiteral("%1: %2").arg(source.mid(5), QString::fromLocal8Bit(std::strerror(errno)));
            return nullptr;
        }
        // The FifoInput now owns the descriptor and closes it when it is destroyed.
        return std::make_unique<FifoInput>(fd, channels);
    }
    *error = QStringLiteral("%1: Source is \"file:PATH\" or \"fifo:PATH\"").arg(device);
    return nullptr;
}

} // namespace tivor::controls
