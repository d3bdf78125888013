#include "Platform/Media/VLMediaVideoFramePool.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Ahead of a frame's pixels: its size and the decoder that held it last. The header's size keeps the
// pixels on the 64-byte boundary the widest vector code wants.
struct FramePoolHeader {
    size_t size = 0;
    uint64_t owner = 0;
};
constexpr size_t kFramePoolHeaderSize = 64;
static_assert(sizeof(FramePoolHeader) <= kFramePoolHeaderSize);
// Decoders may read a little past a plane's end.
constexpr size_t kFramePoolPlanePadding = 16 + 64;

FramePoolHeader* framePoolHeaderOf(uint8_t* pixels) {
    return reinterpret_cast<FramePoolHeader*>(pixels - kFramePoolHeaderSize);
}

class FramePoolStore {
public:
    // Never destroyed: frames may still come back while the process exits.
    static FramePoolStore& shared() {
        static auto* const store = new FramePoolStore;
        return *store;
    }

    // Frames are cleared for a new owner; scratch memory (owner 0) is written whole before it is read.
    uint8_t* take(size_t size, uint64_t owner) {
        FramePoolHeader* header = nullptr;
        {
            std::lock_guard lock(_lock);
            for (auto idle = _idle.rbegin(); idle != _idle.rend(); ++idle)
                if ((*idle)->size == size) {
                    header = *idle;
                    _idle.erase(std::next(idle).base());
                    _idleBytes -= size;
                    break;
                }
        }
        if (!header) {
            header = static_cast<FramePoolHeader*>(av_malloc(kFramePoolHeaderSize + size));
            if (!header)
                return nullptr;
            header->size = size;
            header->owner = ~owner;
        }
        auto* pixels = reinterpret_cast<uint8_t*>(header) + kFramePoolHeaderSize;
        // Damaged streams may leave parts of a picture unwritten: they must not show another video's.
        if (owner != 0 && header->owner != owner)
            std::memset(pixels, 0, size);
        header->owner = owner;
        return pixels;
    }

    void give(uint8_t* pixels) {
        std::vector<FramePoolHeader*> freed;
        {
            std::lock_guard lock(_lock);
            FramePoolHeader* header = framePoolHeaderOf(pixels);
            _idle.push_back(header);
            _idleBytes += header->size;
            // The coldest go first.
            size_t evicted = 0;
            while (_idleBytes > VLMediaVideoFramePool::kIdleBytes) {
                _idleBytes -= _idle[evicted]->size;
                freed.push_back(_idle[evicted++]);
            }
            _idle.erase(_idle.begin(), _idle.begin() + std::ptrdiff_t(evicted));
        }
        for (FramePoolHeader* header : freed)
            av_free(header);
    }

    size_t idleBytes() {
        std::lock_guard lock(_lock);
        return _idleBytes;
    }

private:
    std::mutex _lock;
    std::vector<FramePoolHeader*> _idle; // the warmest last
    size_t _idleBytes = 0;
};

void giveFrameBack(void* /*opaque*/, uint8_t* pixels) {
    FramePoolStore::shared().give(pixels);
}

bool poolCanLayOut(const AVCodecContext* codec, const AVFrame* frame) {
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    return format &&
           !(format->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM)) &&
           !codec->hw_frames_ctx && (codec->codec->capabilities & AV_CODEC_CAP_DR1) && frame->width > 0 &&
           frame->height > 0;
}

// The rows of each plane, as the codec needs them aligned. The picture is widened rather than each row
// rounded on its own, so that the planes keep their ratio (a chroma row half a luma row).
bool framePoolLinesizes(AVCodecContext* codec, const AVFrame* frame, int& height, int linesizes[4]) {
    int width = frame->width;
    height = frame->height;
    int alignment[AV_NUM_DATA_POINTERS] = {};
    avcodec_align_dimensions2(codec, &width, &height, alignment);
    for (;;) {
        if (av_image_fill_linesizes(linesizes, AVPixelFormat(frame->format), width) < 0)
            return false;
        bool aligned = true;
        for (int plane = 0; plane < 4; ++plane)
            aligned = aligned && (alignment[plane] <= 0 || linesizes[plane] % alignment[plane] == 0);
        if (aligned)
            return true;
        width += width & -width;
    }
}

std::atomic<uint64_t> framePoolDecoders{0};

} // namespace

void VLMediaVideoFramePool::attach(AVCodecContext* codec) {
    // Who holds a frame, so that another decoder's pictures are cleared before reuse; frame threads copy it.
    codec->opaque = reinterpret_cast<void*>(uintptr_t(++framePoolDecoders));
    codec->get_buffer2 = getBuffer;
}

uint8_t* VLMediaVideoFramePool::takeScratch(size_t size) {
    return FramePoolStore::shared().take(size, 0);
}

void VLMediaVideoFramePool::giveBackScratch(uint8_t* scratch) {
    if (scratch)
        FramePoolStore::shared().give(scratch);
}

size_t VLMediaVideoFramePool::idleBytes() {
    return FramePoolStore::shared().idleBytes();
}

int VLMediaVideoFramePool::getBuffer(AVCodecContext* codec, AVFrame* frame, int flags) {
    if (!poolCanLayOut(codec, frame))
        return avcodec_default_get_buffer2(codec, frame, flags);
    int height = 0;
    int linesizes[4] = {};
    size_t sizes[4] = {};
    ptrdiff_t strides[4] = {};
    if (!framePoolLinesizes(codec, frame, height, linesizes))
        return AVERROR(EINVAL);
    for (int plane = 0; plane < 4; ++plane)
        strides[plane] = linesizes[plane];
    if (av_image_fill_plane_sizes(sizes, AVPixelFormat(frame->format), height, strides) < 0)
        return AVERROR(EINVAL);
    const auto owner = uint64_t(reinterpret_cast<uintptr_t>(codec->opaque));
    FramePoolStore& store = FramePoolStore::shared();
    for (int plane = 0; plane < 4 && sizes[plane] > 0; ++plane) {
        const size_t size = sizes[plane] + kFramePoolPlanePadding;
        uint8_t* pixels = store.take(size, owner);
        AVBufferRef* buffer = pixels ? av_buffer_create(pixels, size, giveFrameBack, nullptr, 0) : nullptr;
        if (!buffer) {
            if (pixels)
                store.give(pixels);
            for (AVBufferRef*& made : frame->buf)
                av_buffer_unref(&made);
            return AVERROR(ENOMEM);
        }
        frame->buf[plane] = buffer;
        frame->data[plane] = pixels;
        frame->linesize[plane] = linesizes[plane];
    }
    frame->extended_data = frame->data;
    return 0;
}
