/*
 * Turns a path string into a texture and delivers it to a completion, keeping a path-keyed cache
 * that belongs to the thread that created the loader. loadTextureFromPath classifies the string,
 * runs local paths through the resolver and any path through the external loader's transferPath,
 * and answers cache hits at once. On a miss it hands the work either to the external loader or to
 * the default loader on the serial queue. Both routes end in finishLoad, which posts the cache
 * write to the owning thread and then invokes the completion. loadTextureFromLocalPath is the
 * synchronous local-only variant, and runtime garbage-collection notifications age the cache on
 * that same thread.
 */
#include "Modules/Canvas/GL/VLGLTextureLoader.h"

#include "Core/Engine/RunLoop/VLRunLoop.h"
#include "Core/Engine/RunLoop/VLRunLoopThread.h"
#include "Core/Engine/Support/VLProduct.h"
#include "Core/Engine/Support/VLURLString.h"
#include "Core/Runtime/VLRemoteResource.h"
#include "Core/Runtime/VLRuntime.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLEGLContextScope.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/GL/VLGLTextureCache.h"
#include "Platform/Foundation/VLDispatchQueue.h"
#include "Platform/Foundation/VLNotificationCenter.h"
#include "Platform/Foundation/VLStringWithFormat.h"
#include "Platform/Image/VLImageDecoder.h"

#include <filesystem>

std::shared_ptr<VLGLTextureLoader> VLGLTextureLoader::create(std::shared_ptr<VLDispatchQueue> queue,
                                                             std::shared_ptr<VLEGLSharegroup> sharegroup,
                                                             const std::shared_ptr<VLRuntime>& runtime) {
    // The constructor is private, so std::make_shared cannot reach it and plain new is used
    // instead.
    std::shared_ptr<VLGLTextureLoader> loader(new VLGLTextureLoader(std::move(queue), std::move(sharegroup)));
    loader->observeGarbageCollection(runtime);
    return loader;
}

// The thread current at construction is recorded as the cache's owner. The GL context is created
// in the given share group, so textures made on the queue belong to that share group.
VLGLTextureLoader::VLGLTextureLoader(std::shared_ptr<VLDispatchQueue> queue,
                                     std::shared_ptr<VLEGLSharegroup> sharegroup)
    : _glContext(VLEGLContext::create(2, std::move(sharegroup), true)), _thread(VLRunLoopThread::current()),
      _cache(std::make_shared<VLGLTextureCache>()),
      _underlyingQueue(queue ? std::move(queue)
                             : VLDispatchQueue::create(VLStringWithFormat("%@.canvas.gles.texture-loader",
                                                                          kVLReverseDomainPrefix))) {}

VLGLTextureLoader::~VLGLTextureLoader() = default;

void VLGLTextureLoader::observeGarbageCollection(const std::shared_ptr<VLRuntime>& runtime) {
    // With a null runtime no observer is registered, and this loader never ages the cache's
    // storages.
    if (!runtime)
        return;
    // The cache belongs to the loader's thread: it ages its textures there, unless that thread ended.
    _garbageCollectionObserver = VLNotificationCenter::defaultCenter().addObserver(
        VLRuntimeNeedsGarbageCollectionNotification, runtime.get(),
        [thread = _thread, weakCache = std::weak_ptr(_cache)](const VLNotification&) {
            // The cache is held weakly, so a pending notification does not keep it alive after the
            // loader is gone.
            VLExecuteOnThread(thread.lock(), [weakCache] {
                if (std::shared_ptr<VLGLTextureCache> cache = weakCache.lock())
                    cache->releaseStoragesOlderThan(kStorageReleaseSeconds);
            });
        });
}

// For example, an http URL becomes Remote, "data:image/png;base64,…" becomes DataURI, and anything
// else, such as "/res/a.png", becomes Local.
VLGLTextureLoader::PathType VLGLTextureLoader::pathType(const std::string& path) {
    if (VLURLStringIsHTTP(path))
        return PathType::Remote;
    if (VLURLStringHasScheme(path, "data"))
        return PathType::DataURI;
    return PathType::Local;
}

void VLGLTextureLoader::loadTextureFromPath(const std::string& path, CompletionHandler completionHandler) {
    // The file reader and remote check are copied now, so later setter calls on the owning thread
    // do not change a load already queued.
    Load load{path, pathType(path), nullptr, _localFileReader, _remoteCheck};
    if (completionHandler)
        load.executer = std::make_shared<VLGLTextureLoaderCompletionHandlerExecuter>(
            VLRunLoopThread::current(), std::move(completionHandler));
    // The executer is copied when deliver is called. deliver is used only before load is moved
    // into the queue task, and even cache hits go through the queue rather than calling the
    // completion inside this call.
    auto deliver = [this, &load](std::shared_ptr<VLGLTexture> texture) {
        _underlyingQueue->async([executer = load.executer, texture = std::move(texture)] {
            if (executer)
                executer->invoke(texture);
        });
    };
    // Only local paths are resolved. A location that does not resolve fails with nullptr and never
    // reaches the cache.
    if (load.type == PathType::Local && _localPathResolver) {
        std::optional<std::string> resolved = _localPathResolver(load.path);
        if (!resolved) {
            deliver(nullptr);
            return;
        }
        load.path = std::move(*resolved);
    }
    // The external loader is copied once, so the same object handles transfer, the canLoad check
    // and the load even if the setter runs meanwhile.
    std::shared_ptr<VLGLTextureExternalImageLoader> externalLoader = _externalImageLoader;
    if (externalLoader) {
        if (std::optional<std::string> transferred = externalLoader->transferPath(load.path))
            load.path = std::move(*transferred);
    }
    // Data URIs never use the cache, since their whole payload is the key; finishLoad likewise
    // does not store them.
    if (load.type != PathType::DataURI) {
        if (std::shared_ptr<VLGLTexture> cached = _cache->textureForPath(load.path)) {
            deliver(std::move(cached));
            return;
        }
    }
    // If the loader is destroyed before the queued work runs, the load is dropped and its
    // completion is never invoked.
    std::weak_ptr<VLGLTextureLoader> weakSelf = weak_from_this();
    // An external loader that accepts the path wins over the default route for any path type,
    // remote ones included.
    if (externalLoader && externalLoader->canLoadWithPath(load.path)) {
        loadWithExternalLoader(externalLoader, load);
        return;
    }
    _underlyingQueue->async([weakSelf, load = std::move(load)] {
        if (std::shared_ptr<VLGLTextureLoader> self = weakSelf.lock())
            self->loadWithDefaultLoader(load);
    });
}

void VLGLTextureLoader::loadWithDefaultLoader(const Load& load) {
    std::shared_ptr<VLGLTexture> texture;
    switch (load.type) {
    case PathType::Remote:
        texture = loadRemoteTexture(load);
        break;
    case PathType::DataURI:
        texture = loadDataURITexture(load.path);
        break;
    case PathType::Local: {
        std::error_code error;
        // The error_code overload makes a filesystem error count as a missing file instead of
        // throwing. The texture then stays null, and the completion receives nothing.
        if (std::filesystem::exists(load.path, error))
            texture = lazyTexture(load.path, load.fileReader);
        break;
    }
    }
    finishLoad(load, std::move(texture));
}

void VLGLTextureLoader::loadWithExternalLoader(const std::shared_ptr<VLGLTextureExternalImageLoader>& loader,
                                               const Load& load) {
    std::weak_ptr<VLGLTextureLoader> weakSelf = weak_from_this();
    // The external completion may arrive on any thread, so the work hops back onto the queue,
    // where the GL context is entered.
    loader->loadImageFromPath(load.path, [weakSelf, load](std::shared_ptr<const VLBitmap> image,
                                                          VLErrorRef error) {
        std::shared_ptr<VLGLTextureLoader> self = weakSelf.lock();
        if (!self)
            return;
        self->_underlyingQueue->async([weakSelf, load, image = std::move(image), error = std::move(error)] {
            std::shared_ptr<VLGLTextureLoader> self = weakSelf.lock();
            if (!self)
                return;
            std::shared_ptr<VLGLTexture> texture;
            if (error || !image) {
                VLGLEnterContextWithBlockScope(self->_glContext, [&] {
                    VLEGLContext::vllog_warn("load texture (%@), fail: %@", load.path,
                                             error ? error->localizedDescription() : std::string());
                });
            } else {
                texture = self->textureWithImage(image);
            }
            self->finishLoad(load, std::move(texture));
        });
    });
}

std::shared_ptr<VLGLTexture> VLGLTextureLoader::loadRemoteTexture(const Load& load) {
    // Without a remote check, remote loads fail with nullptr.
    if (!load.remoteCheck)
        return nullptr;
    // A download that fails or exceeds kMaximumDownloadLength yields no data, and so no texture.
    std::optional<VLData> data = VLRemoteResource::dataWithContentsOfURL(VLURL(load.path), *load.remoteCheck,
                                                                         kMaximumDownloadLength, nullptr);
    std::shared_ptr<const VLBitmap> image = data ? VLImageDecoder::decode(*data) : nullptr;
    return image ? textureWithImage(image) : nullptr;
}

std::shared_ptr<VLGLTexture> VLGLTextureLoader::loadDataURITexture(const std::string& uri) {
    std::shared_ptr<VLGLTexture> texture;
    VLGLEnterContextWithBlockScope(_glContext, [&] {
        texture = VLGLTexture::createWithPath(uri, false);
        // A texture whose id is 0 has no GL name and is treated as a failed load.
        if (texture && texture->textureId() == 0)
            texture = nullptr;
    });
    return texture;
}

std::shared_ptr<VLGLTexture>
VLGLTextureLoader::textureWithImage(const std::shared_ptr<const VLBitmap>& image) {
    std::shared_ptr<VLGLTexture> texture;
    VLGLEnterContextWithBlockScope(_glContext, [&] {
        texture = VLGLTexture::createWithImage(image);
        if (texture && texture->textureId() == 0)
            texture = nullptr;
    });
    return texture;
}

void VLGLTextureLoader::finishLoad(const Load& load, std::shared_ptr<VLGLTexture> texture) {
    // The cache is the loader thread's: it learns of the texture there, before the completion runs.
    if (texture && load.type != PathType::DataURI) {
        // The cache write is posted before the completion is invoked. A texture is therefore
        // cached on the owning thread even when no completion was given.
        VLExecuteOnThread(_thread.lock(), [weakCache = std::weak_ptr(_cache), texture, path = load.path] {
            if (std::shared_ptr<VLGLTextureCache> cache = weakCache.lock())
                cache->setTextureForPath(texture, path);
        });
    }
    if (load.executer)
        load.executer->invoke(std::move(texture));
}

std::shared_ptr<VLGLTexture> VLGLTextureLoader::loadTextureFromLocalPath(const std::string& path) {
    if (path.empty() || pathType(path) != PathType::Local)
        return nullptr;
    // Without a resolver, the path is used as it is.
    std::optional<std::string> resolved = _localPathResolver ? _localPathResolver(path) : path;
    if (!resolved)
        return nullptr;
    if (_externalImageLoader) {
        if (std::optional<std::string> transferred = _externalImageLoader->transferPath(*resolved))
            resolved = std::move(transferred);
    }
    // Unlike the asynchronous path, this neither consults canLoadWithPath nor uses the queue. The
    // file is probed on the calling thread.
    if (std::shared_ptr<VLGLTexture> cached = _cache->textureForPath(*resolved))
        return cached;
    std::shared_ptr<VLGLTexture> texture = lazyTexture(*resolved, _localFileReader);
    _cache->setTextureForPath(texture, *resolved);
    return texture;
}

std::shared_ptr<VLGLTexture> VLGLTextureLoader::lazyTexture(const std::string& path,
                                                            const LocalFileReader& reader) {
    std::shared_ptr<VLGLTexture> texture = VLGLTexture::createWithPath(path, true);
    // The reader is set before probePicture, so probing and later lazy reads go through the same
    // reader.
    if (texture && reader)
        texture->setFileReader(reader);
    // Any file exists as a path: only a picture that fits and decodes makes it a texture, so that an
    // image fires "load" only for what it can draw. Its pixels are read again at first use.
    return texture && texture->probePicture() ? texture : nullptr;
}
