#pragma once
// The wire bytes of one frame as a reader or the program sends it, made with the program's own
// frame writer: how tests build what arrives.
#include "VexoFrame.h"

// Throws eCommandBufferOverflow for a payload over 16380 bytes, as the writer does.
inline tByteBuffer EncodeFrame(std::uint8_t code, const tByteBuffer& payload) {
    struct TBufferSink final : tByteSink {
        explicit TBufferSink(tByteBuffer& out) : Out(out) {}
        bool SendByte(std::uint8_t b) override {
            Out.push_back(b);
            return true;
        }
        bool SendBuffer() override { return true; }
        tByteBuffer& Out;
    };
    tByteBuffer wire;
    wire.reserve(payload.size() + 8);
    TBufferSink sink(wire);
    tCommandBuffer tx;
    FrameSendHeader(tx, &sink, code);
    for (std::uint8_t b : payload) FrameSendByte(tx, &sink, b);
    FrameSendCRC(tx, &sink);
    return wire;
}
