#pragma once

namespace LxSoftProducer {

class SoftPort;

// What a handle of the producer points to: each module registers itself while it lives, so that
// a handle the consumer passes is checked before it is used.
class SoftModule {
public:
    enum class Kind { System, Interface, Device, RemoteDevice, Stream, Buffer, Event };

    explicit SoftModule(Kind kind);
    virtual ~SoftModule();
    SoftModule(const SoftModule&) = delete;
    SoftModule& operator=(const SoftModule&) = delete;

    Kind GetKind() const { return m_kind; }
    void* Handle() { return this; }
    // The module's port; null for buffers and events, which have none.
    virtual SoftPort* Port() { return nullptr; }

private:
    Kind m_kind;
};

}  // namespace LxSoftProducer
