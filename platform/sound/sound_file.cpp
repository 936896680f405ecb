#include "platform/sound/sound_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include "platform/files/file_replace.h"

// Samples are gathered and handed to libsndfile 64 KB at a time: the kernel takes such a write
// for far less than the same bytes in libsndfile's own 16 KB pieces, and the buffer stays in the
// processor's cache, where a megabyte's would not (nine stems write at once).
constexpr size_t kBufferSamples = 32 * 1024;
// Each time this much more has been written, the disk is asked to start writing it (without
// waiting for it): the data goes to the disk while the render goes on, and the sync before the
// file is put in place does not wait for all of it at once.
constexpr size_t kWriteBackBytes = 1 << 20;

struct SoundFile {
    SNDFILE *file = nullptr; // libsndfile's handle, or nullptr for a streamed WAV
    int stream_fd = -1;      // a streamed WAV: its samples go straight to this descriptor
    bool ok = true;
    std::string error;
    std::vector<int16_t> buffer;
    int fd = -1;               // the descriptor the file goes to
    size_t unwritten_back = 0; // bytes written since the disk was last asked to write them
    FileReplacement out;       // the file sound_file_create made (fd -1 for a caller's descriptor)
};

namespace {
SF_INFO info_for(int rate, bool flac) {
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = 1;
    info.format = flac ? (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    return info;
}

void put32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool write_fd(int fd, const void *data, size_t size) {
    const auto *p = static_cast<const uint8_t *>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The header of a 16-bit mono WAV whose length is not known when it starts.
bool write_stream_header(int fd, int rate) {
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0,  0, 0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                     ' ', 16,  0,   0,   0,  1, 0,   1,   0,   0,   0,   0,   0,   0,   0,
                     0,   0,   2,   0,   16, 0, 'd', 'a', 't', 'a', 0,   0,   0,   0};
    put32(h + 4, 0xFFFFFFFFu);
    put32(h + 24, static_cast<uint32_t>(rate));
    put32(h + 28, static_cast<uint32_t>(rate) * 2);
    put32(h + 40, 0xFFFFFFFFu);
    return write_fd(fd, h, sizeof h);
}

void flush(SoundFile *f) {
    if (f->buffer.empty()) return;
    if (f->file != nullptr) {
        sf_count_t n = static_cast<sf_count_t>(f->buffer.size());
        if (sf_write_short(f->file, f->buffer.data(), n) != n && f->ok) {
            f->ok = false;
            f->error = sf_strerror(f->file);
        }
    } else {
        std::vector<uint8_t> bytes(2 * f->buffer.size());
        for (size_t i = 0; i < f->buffer.size(); ++i) {
            auto v = static_cast<uint16_t>(f->buffer[i]);
            bytes[2 * i] = static_cast<uint8_t>(v & 0xFF);
            bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
        if (f->ok && !write_fd(f->stream_fd, bytes.data(), bytes.size())) {
            f->ok = false;
            f->error = replace_error_text(errno);
        }
    }
    f->unwritten_back += 2 * f->buffer.size();
    f->buffer.clear();
    if (f->unwritten_back >= kWriteBackBytes) {
        // Fails harmlessly where there is no disk behind (a pipe, a FIFO, a terminal).
        sync_file_range(f->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        f->unwritten_back = 0;
    }
}
} // namespace

bool sound_file_is_flac_name(const std::string &name) {
    std::string n = name;
    std::transform(n.begin(), n.end(), n.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return n.size() >= 5 && n.compare(n.size() - 5, 5, ".flac") == 0;
}

SoundFile *sound_file_create(const std::string &path, int rate, std::string &error) {
    FileReplacement out;
    if (!replace_begin(out, path, replace_exact_name)) {
        error = replace_error_text(out.error);
        return nullptr;
    }
    SoundFile *f = sound_file_create_fd(out.fd, rate, sound_file_is_flac_name(path), error);
    if (f == nullptr) {
        replace_abandon(out);
        return nullptr;
    }
    f->out = out;
    return f;
}

SoundFile *sound_file_create_fd(int fd, int rate, bool flac, std::string &error) {
    if (!flac && lseek(fd, 0, SEEK_CUR) < 0 && errno == ESPIPE) {
        // libsndfile writes no WAV it cannot seek back into.
        if (!write_stream_header(fd, rate)) {
            error = replace_error_text(errno);
            return nullptr;
        }
        auto *f = new SoundFile;
        f->stream_fd = fd;
        f->fd = fd;
        return f;
    }
    SF_INFO info = info_for(rate, flac);
    SNDFILE *file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (file == nullptr) {
        error = sf_strerror(nullptr);
        return nullptr;
    }
    auto *f = new SoundFile;
    f->file = file;
    f->fd = fd;
    return f;
}

bool sound_file_write(SoundFile *f, const int16_t *samples, size_t n) {
    if (f->buffer.capacity() < kBufferSamples) f->buffer.reserve(kBufferSamples);
    while (n > 0) {
        size_t take = std::min(n, kBufferSamples - f->buffer.size());
        f->buffer.insert(f->buffer.end(), samples, samples + take);
        samples += take;
        n -= take;
        if (f->buffer.size() == kBufferSamples) flush(f);
    }
    return f->ok;
}

bool sound_file_close(SoundFile *f, std::string *error) {
    flush(f);
    // Closed even after a failed write, so that no handle or descriptor is left behind.
    if (f->file != nullptr && sf_close(f->file) != 0 && f->ok) {
        f->ok = false;
        f->error = "the file could not be completed";
    }
    if (f->out.fd >= 0) {
        if (f->ok && !replace_commit(f->out)) {
            f->ok = false;
            f->error = replace_error_text(f->out.error);
        }
        replace_abandon(f->out);
    }
    bool ok = f->ok;
    if (!ok && error != nullptr) *error = f->error;
    delete f;
    return ok;
}
