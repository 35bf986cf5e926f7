#include "RawWriter.h"

#include <cinttypes>
#include <cstdio>

namespace LxImageLib {

bool RawWriter::Write(const LxFrame& frame, ByteSink& sink) {
    return sink.Write(frame.Data(), frame.Size());
}

std::string RawWriter::Note(const LxFrame& frame, const std::string& why) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "The image is written as raw bytes: %s.\n"
                  "pixel format: %s (0x%08X), %u bits per pixel\n"
                  "width: %u\nheight: %u\noffset: %u, %u\npadding after each line: %u bytes\n"
                  "padding after the image: %u bytes\nline stride: %zu bytes\npayload: %zu bytes\n"
                  "payload type: 0x%04X\nframe id: %" PRIu64 "\ntimestamp: %" PRIu64 "\nstatus: %s\n",
                  why.c_str(), frame.PixelFormatName().GetAscii(), frame.pixelFormat, frame.BitsPerPixel(),
                  frame.width, frame.height, frame.offsetX, frame.offsetY, frame.paddingX, frame.paddingY,
                  frame.LineStride(), frame.Size(), frame.payloadType, frame.frameId, frame.timestamp,
                  frame.IsComplete() ? "complete" : "incomplete");
    std::string note = text;
    for (const LxMissingRange& range : frame.missing) {
        std::snprintf(text, sizeof text, "missing: %" PRIu64 " bytes at %" PRIu64 " (packets %u to %u)\n",
                      range.size, range.offset, range.firstPacket, range.lastPacket);
        note += text;
    }
    return note;
}

}  // namespace LxImageLib
