/*
 * Runs slow picture work on a thread pool and brings the results back as signals on the thread of
 * the jobs object. A task holds a shared link and the generation it was started under; the link
 * tells whether the object still lives, and a result of an older generation is dropped. Opening a
 * file starts a new generation, which abandons what was under way for the previous one. The plain
 * flags and generation_ belong to the GUI thread, while tasks read the link's atomic copy.
 */
#include "ui/PicturesJobs.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "file/Path.h"
#include "pictures/decoders/QtPicture.h"
#include "ui/Dialogs.h"
#include "ui/Language.h"
#include "ui/LocalPath.h"

namespace kalvoro {

TPicturesJobs::TPicturesJobs(QObject* parent) : QObject(parent), link_(std::make_shared<TLink>()) {
    link_->Jobs = this;
}

TPicturesJobs::~TPicturesJobs() {
    // Tasks still running finish without anyone to tell; those waiting do not start.
    const std::lock_guard lock(link_->Mutex);
    // The lock waits for a Deliver that is just posting, so no task can use the pointer after the
    // object is gone.
    link_->Jobs = nullptr;
}

QThreadPool& TPicturesJobs::Pool() {
    // Owned by the application, which waits for it as it ends; not by a window.
    static QPointer<QThreadPool> pool;
    // The QPointer turns null when the application deletes the pool, so a later application object
    // gets a new one.
    if (pool.isNull()) {
        pool = new QThreadPool(QCoreApplication::instance());
        // Several photos decode at once, but not so many that large ones exhaust memory.
        pool->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4));
    }
    return *pool;
}

bool TPicturesJobs::Running() {
    // Without an application there is no owner for a pool, so this is tested before Pool() could
    // create one.
    return QCoreApplication::instance() != nullptr && Pool().activeThreadCount() > 0;
}

int TPicturesJobs::EndWithoutWaiting(int result) {
    if (Running()) {
        // _Exit skips the usual cleanup, including the wait for the pool, and need not flush the
        // streams, so they are flushed first.
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}

// The answer may be out of date as soon as the lock is released. It only saves work; Deliver
// checks again under its own lock.
bool TPicturesJobs::Gone(const std::shared_ptr<TLink>& link) {
    const std::lock_guard lock(link->Mutex);
    return link->Jobs == nullptr;
}

void TPicturesJobs::Deliver(const std::shared_ptr<TLink>& link, int generation,
                            std::function<void()> deliver) {
    // Held until the call is posted, so the object cannot be destroyed between the null test and
    // invokeMethod.
    const std::lock_guard lock(link->Mutex);
    TPicturesJobs* jobs = link->Jobs;
    if (jobs == nullptr) {
        return;
    }
    // Queued to the jobs' object: dropped by Qt if it is destroyed before it runs.
    QMetaObject::invokeMethod(
        jobs,
        [jobs, generation, deliver = std::move(deliver)] {
            // Compared when the call runs, not when it is posted, so a result already in the queue
            // when Forget is called is dropped too.
            if (generation == jobs->generation_) {
                Guarded(deliver);
            }
        },
        Qt::QueuedConnection);
}

bool TPicturesJobs::Wanted(const std::shared_ptr<TLink>& link, int generation) {
    return !Gone(link) && link->Generation.load() == generation;
}

void TPicturesJobs::Forget() {
    ++generation_;
    link_->Generation.store(generation_);
    // The deliveries that would clear these flags are now dropped, so they are cleared here;
    // otherwise LoadPhotos would go on refusing and Refit would queue without end.
    opening_ = false;
    loading_ = false;
    refitRunning_ = false;
    refitNext_.reset();
}

void TPicturesJobs::Open(const QString& path) {
    Forget();
    opening_ = true;
    Pool().start([this, link = link_, generation = generation_, path] {
        if (Gone(link)) {
            return;
        }
        std::shared_ptr<TPictureFile> file;
        QString error;
        try {
            file = std::make_shared<TPictureFile>(ReadPictureFile(TPath(PathBytes(path))));
        } catch (const std::exception& e) {
            // On failure file stays null and error holds the text; the result is delivered either
            // way, so opening_ is cleared.
            error = ErrorText(e);
        }
        Deliver(link, generation, [this, path, file, error] {
            opening_ = false;
            emit Opened(path, file, error);
        });
    });
}

bool TPicturesJobs::LoadPhotos(const QString& file, int named, int first, const QStringList& paths,
                               TFit fit, TDither dither) {
    if (loading_) {
        return false;
    }
    loading_ = true;
    // Each batch has its own flag. StopPhotos does not change the generation, so a stopped batch
    // still winding down is told from a new one only by this.
    batchStopped_ = std::make_shared<std::atomic<bool>>(false);
    const auto stopped = batchStopped_;
    TImportRequest request;
    request.File = TPath(PathBytes(file));
    request.Named = named;
    for (const QString& path : paths) {
        request.Images.emplace_back(PathBytes(path));
    }
    request.FirstSlot = first;
    request.Fit = fit;
    request.DryRun = true;
    const int generation = generation_;
    const int total = static_cast<int>(paths.size());
    // The stop is set and read on the GUI thread: nothing of a stopped batch arrives after it.
    request.Loaded = [this, link = link_, generation, total, stopped](std::size_t done) {
        Deliver(link, generation, [this, done, total, stopped] {
            if (!*stopped)
                emit Progress(static_cast<int>(done), total);
        });
    };
    request.Stopped = [link = link_, generation, stopped] {
        // True after a stop, a Forget or the end of the jobs object. It reads only atomics and the
        // locked link, so a worker thread may call it.
        return *stopped || !Wanted(link, generation);
    };
    Pool().start([this, link = link_, generation, request = std::move(request), first, paths, fit,
                  dither, stopped] {
        if (Gone(link)) {
            return;
        }
        TPhotoBatch batch{first, paths, fit, std::nullopt, {}, {}};
        try {
            batch.Result = ImportImages(request);
            // Dithering forty slots takes milliseconds the GUI thread would stand still for.
            for (const TPicture& picture : batch.Result->Pictures)
                batch.Shown.push_back({ToImage(AsWritten(picture, dither)), dither});
        } catch (const std::exception& e) {
            // An error while dithering comes after Result is set, so a receiver must judge by
            // Error and not by Result alone.
            batch.Error = ErrorText(e);
        }
        Deliver(link, generation, [this, batch = std::move(batch), stopped] {
            // Returns before loading_ is touched, since by now the flag may belong to a batch
            // started after the stop.
            if (*stopped)
                return;
            loading_ = false;
            emit PhotosLoaded(batch);
        });
    });
    return true;
}

bool TPicturesJobs::StopPhotos() {
    if (!loading_)
        return false;
    *batchStopped_ = true;
    // Cleared at once, so another batch can start while the stopped one is still finishing in the
    // pool.
    loading_ = false;
    return true;
}

// Several may run at once and end in any order, so the signal carries the path to match them by. A
// failure is delivered too, with an invalid size and a null image.
void TPicturesJobs::LoadWhole(const QString& path, int side) {
    Pool().start([this, link = link_, generation = generation_, path, side] {
        if (!Wanted(link, generation))
            return;
        QSize size;
        QImage whole;
        try {
            const TPhotoView view = LoadPhotoView(path.toStdString(), side);
            size = QSize(view.Width, view.Height);
            whole = ToImage(view.Whole);
        } catch (const std::exception&) {
            // The photo's slot was read from it; one that cannot be read now shows no frame.
        }
        Deliver(link, generation,
                [this, path, size, whole] { emit WholeLoaded(path, size, whole); });
    });
}

void TPicturesJobs::Refit(TRefit refit) {
    if (refitRunning_) {
        // Only the latest request waits: if B, C and D arrive while A runs, D replaces the others
        // and B and C are not computed.
        refitNext_ = std::move(refit);
        return;
    }
    refitRunning_ = true;
    refit.Generation = generation_;
    Pool().start([this, link = link_, refit = std::move(refit)]() mutable {
        if (Gone(link)) {
            return;
        }
        QString error;
        try {
            // The codec decodes only the part the view keeps, so reading the file again for
            // each view is cheaper than keeping the whole photo.
            const TSlotChange& c = refit.Change;
            refit.Change.Picture = LoadPicture(PathBytes(c.Source), refit.Entry.Width,
                                               refit.Entry.Height, c.Fit, c.View);
        } catch (const std::exception& e) {
            error = ErrorText(e);
        }
        // Copied first, because refit is moved into the lambda within the same call.
        const int generation = refit.Generation;
        Deliver(link, generation, [this, refit = std::move(refit), error] {
            refitRunning_ = false;
            emit Refitted(refit, error);
            // Tested after the signal, so a slot that calls Forget there also cancels the waiting
            // request. A failed refit does not hold up the next one.
            if (refitNext_) {
                TRefit next = std::move(*refitNext_);
                refitNext_.reset();
                Refit(std::move(next));
            }
        });
    });
}

void TPicturesJobs::RunAndWait(const std::function<void()>& work) {
    QEventLoop loop;
    std::exception_ptr failure;
    Pool().start([&] {
        try {
            work();
        } catch (...) {
            // An exception must not leave the pool's thread, so it is carried over and thrown
            // again in the caller's.
            failure = std::current_exception();
        }
        // Queued, so work that ends before exec starts is not missed: the quit waits as an event
        // for the loop. It is sent after a failure too.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Painting and timers go on, but clicks and keys are held back until the loop ends, so the
    // user cannot start something else meanwhile.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace kalvoro
