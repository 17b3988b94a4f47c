/*
 * Encodes a sequence of 32-bit RGB frames into a movie file with the FFmpeg libraries, on a thread
 * of its own. Open sets up the muxer, encoder, output callbacks and scaler and starts the thread
 * last; AddFrame copies a picture into a spare buffer and queues it; the thread converts, encodes
 * and muxes it and gives the buffer back. Finish lets the queue drain, ends the stream and commits
 * the file, while Abort skips what is queued and discards it. A failure on the thread is kept in
 * the shared state and surfaces at the next AddFrame or at Finish.
 */
#include "io/movie_writer.h"


#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace aerostep::io {

namespace {

struct Format {
    const char* suffix;  // for the messages
    const char* muxer;
    const char* encoders[2];  // the first one the libraries have
    AVPixelFormat pixels;
};

constexpr Format kFormats[] = {
    {".mp4", "mp4", {"libx264", "mpeg4"}, AV_PIX_FMT_YUV420P},
    {".mkv", "matroska", {"libx264", "mpeg4"}, AV_PIX_FMT_YUV420P},
    {".webm", "webm", {"libvpx", "libvpx-vp9"}, AV_PIX_FMT_YUV420P},
    {".gif", "gif", {"gif", nullptr}, AV_PIX_FMT_RGB8},
};

// MovieFormatOf returns "" for an unknown ending, which matches no row, so the result is null.
const Format* FindFormat(const std::string& path) {
    const std::string muxer = MovieFormatOf(path);
    for (const Format& f : kFormats)
        if (muxer == f.muxer) return &f;
    return nullptr;
}

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The frames on their way to the encoder, at most this many at once.
constexpr int kQueued = 4;

}  // namespace

// The FFmpeg objects, pts and writeError are used without the lock: by Open before the thread
// starts, by the thread while it runs, and by Finish after the join. Only the queue's members need
// the mutex.
struct MovieWriter::State {
    AtomicFile file;
    std::string writeError;  // of the file, from the output callbacks

    AVFormatContext* format = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    bool headerWritten = false;
    int inW = 0, inH = 0, outW = 0, outH = 0;
    // Counted in frames, since the encoder's time base is one frame time.
    std::int64_t pts = 0;

    // The queue between AddFrame and the encoder thread, guarded by `mutex`.
    std::mutex mutex;
    // Serves both directions, a frame for the thread and a free buffer or an error for AddFrame,
    // so it is notified with notify_all.
    std::condition_variable changed;
    std::deque<std::vector<std::uint8_t>> queue;   // frames to encode, in order
    std::vector<std::vector<std::uint8_t>> spare;  // buffers for the next frames
    int inFlight = 0;                              // queued or being encoded
    bool stopping = false;
    std::string error;  // the first failure; set, no frame is taken any more
    int queued = 0;
    std::thread worker;

    ~State() { Release(); }

    // May be called repeatedly: each pointer is null afterwards. The thread must have been joined,
    // as it uses these objects. The output context goes first, since avformat_free_context does
    // not free a custom one, and its buffer is taken from pb because libavformat may have replaced
    // the one Open allocated.
    void Release() {
        if (format && format->pb) {
            av_freep(&format->pb->buffer);
            avio_context_free(&format->pb);
        }
        avformat_free_context(format);
        format = nullptr;
        avcodec_free_context(&encoder);
        sws_freeContext(scaler);
        scaler = nullptr;
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

    static int WritePacket(void* opaque,
#if LIBAVFORMAT_VERSION_MAJOR >= 61
                           const
#endif
                           std::uint8_t* data,
                           int size) {
        auto* s = static_cast<State*>(opaque);
        if (s->file.Write(data, static_cast<std::size_t>(size))) return size;
        // With errno at 0, AVERROR would give 0, which is no error code, so EIO stands in.
        const int code = errno ? errno : EIO;
        // Keeps the first failure, whose text says more than the code that libavformat hands back.
        if (s->writeError.empty())
            s->writeError = s->file.Error().empty() ? std::strerror(code) : s->file.Error();
        return AVERROR(code);
    }

    // Muxers such as mp4 go back to fill in sizes that are known only after the data is written.
    static std::int64_t SeekPacket(void* opaque, std::int64_t offset, int whence) {
        auto* s = static_cast<State*>(opaque);
        std::FILE* f = s->file.Stream();
        if (!f) return AVERROR(EIO);
        if (whence & AVSEEK_SIZE) {
            // The stream's descriptor is its own: measure by seeking.
            const off_t at = ftello(f);
            if (at < 0 || fseeko(f, 0, SEEK_END) != 0) return AVERROR(errno);
            const off_t size = ftello(f);
            if (size < 0 || fseeko(f, at, SEEK_SET) != 0) return AVERROR(errno);
            return size;
        }
        // AVSEEK_FORCE is a flag of libavformat's own that fseeko does not know, so it is masked
        // out.
        if (fseeko(f, offset, whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
        return ftello(f);
    }

    // Sends a frame (null: the end) and writes the packets that come out.
    std::string Encode(AVFrame* f) {
        // One frame may yield no packet or several, so packets are read until the encoder asks for
        // more input (EAGAIN) or, after the null frame, has given its last (EOF).
        int rc = avcodec_send_frame(encoder, f);
        if (rc < 0) return "cannot encode a frame: " + AvError(rc);
        while ((rc = avcodec_receive_packet(encoder, packet)) == 0) {
            // Every frame lasts one frame time: a container that reads the
            // last one as lasting nothing would cut it off.
            if (packet->duration <= 0) packet->duration = 1;
            // The muxer may have replaced the stream's time base when the header was written. At
            // 25 frames a second, frame 3 becomes 120 in a time base of 1/1000.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            rc = av_interleaved_write_frame(format, packet);
            if (rc < 0) return writeError.empty() ? "cannot write: " + AvError(rc) : writeError;
        }
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) return "cannot encode: " + AvError(rc);
        return {};
    }

    std::string EncodeBuffer(const std::vector<std::uint8_t>& rgb) {
        // The encoder may still hold a reference to the last picture; the frame then gets a new
        // buffer instead of being overwritten.
        int rc = av_frame_make_writable(frame);
        if (rc < 0) return "out of memory: " + AvError(rc);
        const std::uint8_t* src[1] = {rgb.data()};
        const int stride[1] = {inW * 4};
        // The stride is that of the input while width and height are those of the output, so an
        // odd last column and row are dropped: 801 x 601 is encoded as 800 x 600.
        sws_scale(scaler, src, stride, 0, outH, frame->data, frame->linesize);
        frame->pts = pts++;
        return Encode(frame);
    }

    // The encoder thread: takes the frames in order until stopped and the
    // queue is empty.
    void Run() {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stopping || !queue.empty(); });
            // Reached with an empty queue only when stopping, so frames queued before Finish are
            // still taken.
            if (queue.empty()) return;
            std::vector<std::uint8_t> rgb = std::move(queue.front());
            queue.pop_front();
            // After an error the frames are still taken off the queue, unencoded, so that it
            // empties and the thread can end.
            const bool skip = !error.empty();
            // Encoding runs unlocked, so AddFrame can queue the next frame meanwhile.
            lock.unlock();
            const std::string e = skip ? std::string() : EncodeBuffer(rgb);
            lock.lock();
            if (!e.empty() && error.empty()) error = e;
            spare.push_back(std::move(rgb));
            --inFlight;
            changed.notify_all();
        }
    }
};

MovieWriter::MovieWriter() : m(std::make_unique<State>()) {}

MovieWriter::~MovieWriter() {
    Abort();
}

std::string MovieWriter::Open(const MovieOptions& o) {
    // Ends a movie still in progress before its State is replaced; the new State starts with clean
    // flags, counters and error. After a failed return below no thread runs, and the next Abort
    // frees what was set up.
    Abort();
    m = std::make_unique<State>();
    const Format* f = FindFormat(o.path);
    if (!f) return "the name must end in .mp4, .mkv, .webm or .gif";
    if (o.fps < 1 || o.fps > 120) return "the frame rate must be 1 ... 120";
    const bool even = f->pixels == AV_PIX_FMT_YUV420P;
    m->inW = o.width, m->inH = o.height;
    // YUV 4:2:0 halves the colour planes both ways, so its sizes are rounded down to even ones;
    // GIF keeps the size given.
    m->outW = even ? o.width & ~1 : o.width, m->outH = even ? o.height & ~1 : o.height;
    if (m->outW < 2 || m->outH < 2) return "the frames must be at least 2 x 2";
    av_log_set_level(AV_LOG_ERROR);

    const AVCodec* codec = nullptr;
    for (const char* name : f->encoders)
        if (name && !codec) codec = avcodec_find_encoder_by_name(name);
    if (!codec) return std::string("no encoder for ") + f->suffix + " in the FFmpeg libraries";
    if (avformat_alloc_output_context2(&m->format, nullptr, f->muxer, nullptr) < 0 || !m->format)
        return std::string("no ") + f->muxer + " writer in the FFmpeg libraries";
    if (!m->file.Open(o.path)) return m->file.Error();

    AVCodecContext* e = m->encoder = avcodec_alloc_context3(codec);
    m->stream = avformat_new_stream(m->format, nullptr);
    m->frame = av_frame_alloc();
    m->packet = av_packet_alloc();
    if (!e || !m->stream || !m->frame || !m->packet) return "out of memory";
    e->width = m->outW, e->height = m->outH;
    e->time_base = AVRational{1, o.fps};
    e->framerate = AVRational{o.fps, 1};
    e->pix_fmt = f->pixels;
    e->gop_size = o.fps;
    // One thread: the encoder runs beside the solver's team, not instead of it.
    e->thread_count = 1;
    // The rate follows the pixels per second, with a floor: 800 x 600 at 25 frames a second gives
    // 3000000 bits a second, 320 x 200 at 10 would give 160000 and gets 400000.
    if (std::strcmp(codec->name, "libx264") != 0)
        e->bit_rate = std::max<std::int64_t>(400000, std::int64_t(m->outW) * m->outH * o.fps / 4);
    // Such containers keep the codec's headers once in the file header; the flag must be set
    // before avcodec_open2.
    if (m->format->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (std::strcmp(codec->name, "libx264") == 0) av_dict_set(&options, "preset", "ultrafast", 0);
    if (std::strncmp(codec->name, "libvpx", 6) == 0) {
        av_dict_set(&options, "deadline", "realtime", 0);
        av_dict_set(&options, "cpu-used", "8", 0);
    }
    int rc = avcodec_open2(e, codec, &options);
    // avcodec_open2 leaves the options it did not use in the dictionary, which is still the
    // caller's to free.
    av_dict_free(&options);
    if (rc < 0) return "cannot start the encoder: " + AvError(rc);
    if ((rc = avcodec_parameters_from_context(m->stream->codecpar, e)) < 0)
        return "cannot start the encoder: " + AvError(rc);
    m->stream->time_base = e->time_base;

    constexpr int kBuffer = 1 << 16;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBuffer));
    AVIOContext* io = buffer ? avio_alloc_context(buffer, kBuffer, 1, m.get(), nullptr,
                                                  &State::WritePacket, &State::SeekPacket)
                             : nullptr;
    if (!io) {
        // The buffer belongs to no context yet, so Release would not find it; av_free accepts
        // null.
        av_free(buffer);
        return "out of memory";
    }
    m->format->pb = io;
    m->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if ((rc = avformat_write_header(m->format, nullptr)) < 0)
        return m->writeError.empty() ? "cannot start the file: " + AvError(rc) : m->writeError;
    m->headerWritten = true;

    m->frame->format = f->pixels;
    m->frame->width = m->outW, m->frame->height = m->outH;
    if ((rc = av_frame_get_buffer(m->frame, 0)) < 0) return "out of memory: " + AvError(rc);
    m->scaler = sws_getContext(m->outW, m->outH, AV_PIX_FMT_RGB32, m->outW, m->outH, f->pixels,
                               SWS_POINT, nullptr, nullptr, nullptr);
    if (!m->scaler) return "cannot convert the frames";
    // No further buffers are made later, so this bounds the memory and makes AddFrame wait when
    // the encoder falls behind.
    for (int k = 0; k < kQueued; ++k)
        m->spare.emplace_back(static_cast<std::size_t>(m->inW) * m->inH * 4);
    // Started last, so that a joinable worker means Open succeeded; AddFrame and Finish test just
    // that.
    m->worker = std::thread([s = m.get()] { s->Run(); });
    return {};
}

bool MovieWriter::AddFrame(const std::uint8_t* rows, int stride) {
    if (!m->worker.joinable()) return false;
    std::vector<std::uint8_t> rgb;
    {
        std::unique_lock lock(m->mutex);
        // Blocks while all the buffers are queued or being encoded; an error also ends the wait.
        m->changed.wait(lock, [&] { return !m->spare.empty() || !m->error.empty(); });
        if (!m->error.empty()) return false;
        rgb = std::move(m->spare.back());
        m->spare.pop_back();
    }
    const std::size_t row = static_cast<std::size_t>(m->inW) * 4;
    // Copied without the lock, since the buffer has left spare and is not yet in the queue. The
    // signed offset allows a negative stride, for rows stored bottom up.
    for (int y = 0; y < m->inH; ++y)
        std::memcpy(rgb.data() + y * row, rows + static_cast<std::ptrdiff_t>(y) * stride, row);
    std::lock_guard lock(m->mutex);
    m->queue.push_back(std::move(rgb));
    ++m->inFlight;
    ++m->queued;
    m->changed.notify_all();
    return true;
}

std::string MovieWriter::Finish() {
    if (!m->worker.joinable()) return "the movie was not started";
    {
        std::lock_guard lock(m->mutex);
        m->stopping = true;
        m->changed.notify_all();
    }
    m->worker.join();
    std::string error = m->error;
    // The null frame makes the encoder give out the pictures it still holds; this must come before
    // the trailer.
    if (error.empty()) error = m->Encode(nullptr);
    if (error.empty()) {
        const int rc = av_write_trailer(m->format);
        // The last bytes may fail only on this flush, which returns nothing, so pb->error is
        // tested as well.
        avio_flush(m->format->pb);
        if (rc < 0 || m->format->pb->error < 0)
            error = m->writeError.empty()
                        ? "cannot end the file: " + AvError(rc < 0 ? rc : m->format->pb->error)
                        : m->writeError;
    }
    m->Release();
    if (error.empty() && !m->file.Commit()) error = m->file.Error();
    if (!error.empty()) m->file.Discard();
    return error;
}

void MovieWriter::Abort() {
    if (!m) return;
    if (m->worker.joinable()) {
        {
            std::lock_guard lock(m->mutex);
            m->stopping = true;
            // An error makes the thread skip the queued frames instead of encoding them, and an
            // earlier one is kept.
            if (m->error.empty()) m->error = "stopped";
            m->changed.notify_all();
        }
        m->worker.join();
    }
    m->Release();
    m->file.Discard();
}

int MovieWriter::FramesQueued() const {
    std::lock_guard lock(m->mutex);
    // Counts the frames taken since Open, those already encoded included; it does not go down.
    return m->queued;
}

int MovieWriter::Width() const {
    // The encoded width, which can be one less than the width given to Open.
    return m->outW;
}

int MovieWriter::Height() const {
    return m->outH;
}

}  // namespace aerostep::io
