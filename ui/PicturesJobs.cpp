#include "ui/PicturesJobs.h"

#include "ui/Language.h"

#include <QEventLoop>
#include <QThread>
#include <algorithm>
#include <exception>
#include <utility>

#include "file/Path.h"
#include "ui/Dialogs.h"

namespace kalvoro {

TPicturesJobs::TPicturesJobs(QObject* parent) : QObject(parent) {
    // Several photos decode at once, but not so many that large ones exhaust memory.
    pool_.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4));
}

TPicturesJobs::~TPicturesJobs() {
    pool_.clear();
    pool_.waitForDone();
}

void TPicturesJobs::Deliver(int generation, std::function<void()> deliver) {
    QMetaObject::invokeMethod(
        this,
        [this, generation, deliver = std::move(deliver)] {
            if (generation == generation_) {
                Guarded(deliver);
            }
        },
        Qt::QueuedConnection);
}

void TPicturesJobs::Forget() {
    ++generation_;
    opening_ = false;
    loading_ = false;
    refitRunning_ = false;
    refitNext_.reset();
}

void TPicturesJobs::Open(const QString& path) {
    Forget();
    opening_ = true;
    pool_.start([this, generation = generation_, path] {
        std::shared_ptr<TPictureFile> file;
        QString error;
        try {
            file = std::make_shared<TPictureFile>(ReadPictureFile(TPath(path.toStdString())));
        } catch (const std::exception& e) {
            error = ErrorText(e);
        }
        Deliver(generation, [this, path, file, error] {
            opening_ = false;
            emit Opened(path, file, error);
        });
    });
}

bool TPicturesJobs::LoadPhotos(const QString& file, int named, int first,
                               const QStringList& paths, TFit fit) {
    if (loading_) {
        return false;
    }
    loading_ = true;
    TImportRequest request;
    request.File = TPath(file.toStdString());
    request.Named = named;
    for (const QString& path : paths) {
        request.Images.emplace_back(path.toStdString());
    }
    request.FirstSlot = first;
    request.Fit = fit;
    request.DryRun = true;
    const int generation = generation_;
    const int total = static_cast<int>(paths.size());
    request.Loaded = [this, generation, total](std::size_t done) {
        Deliver(generation, [this, done, total] { emit Progress(static_cast<int>(done), total); });
    };
    pool_.start([this, generation, request = std::move(request), first, paths, fit] {
        TPhotoBatch batch{first, paths, fit, std::nullopt, {}};
        try {
            batch.Result = ImportImages(request);
        } catch (const std::exception& e) {
            batch.Error = ErrorText(e);
        }
        Deliver(generation, [this, batch = std::move(batch)] {
            loading_ = false;
            emit PhotosLoaded(batch);
        });
    });
    return true;
}

void TPicturesJobs::Refit(TRefit refit) {
    if (refitRunning_) {
        refitNext_ = std::move(refit);
        return;
    }
    refitRunning_ = true;
    refit.Generation = generation_;
    pool_.start([this, refit = std::move(refit)]() mutable {
        QString error;
        try {
            // The codec decodes only the part the view keeps, so reading the file again for
            // each view is cheaper than keeping the whole photo.
            const TSlotChange& c = refit.Change;
            refit.Change.Picture = LoadPicture(c.Source.toStdString(), refit.Entry.Width,
                                               refit.Entry.Height, c.Fit, c.View);
        } catch (const std::exception& e) {
            error = ErrorText(e);
        }
        const int generation = refit.Generation;
        Deliver(generation, [this, refit = std::move(refit), error] {
            refitRunning_ = false;
            emit Refitted(refit, error);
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
    pool_.start([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace kalvoro
