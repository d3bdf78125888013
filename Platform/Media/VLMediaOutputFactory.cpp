/*
 * Hands out the media engine's audio outputs: the factory a test stored, when there is one, or
 * else a new PulseAudio output. The factory lives in one process-wide store behind a mutex.
 */
#include "Platform/Media/VLMediaOutputFactory.h"

#include "Platform/Audio/VLPulseAudioOutput.h"

#include <mutex>

namespace {

struct FactoryStore {
    std::mutex lock; // guards factory
    VLMediaOutputFactory::Factory factory;

    static FactoryStore& shared() {
        // Never deleted, so the store is never destroyed at process exit.
        static auto* store = new FactoryStore();
        return *store;
    }
};

} // namespace

std::shared_ptr<VLAudioOutput> VLMediaOutputFactory::makeOutput() {
    FactoryStore& store = FactoryStore::shared();
    VLMediaOutputFactory::Factory factory;
    {
        std::lock_guard lock(store.lock);
        // Copied out so that the factory runs without the lock held.
        factory = store.factory;
    }
    return factory ? factory() : std::make_shared<VLPulseAudioOutput>();
}

void VLMediaOutputFactory::setFactoryForTesting(Factory factory) {
    FactoryStore& store = FactoryStore::shared();
    std::lock_guard lock(store.lock);
    store.factory = std::move(factory);
}
