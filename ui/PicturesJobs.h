#pragma once
// The pictures window's long work, off the GUI thread: reading the file, loading a batch of
// photos, fitting a photo again, and the engine calls of saving and exporting. Results come
// back to the GUI thread as signals; a result for a file no longer open is dropped. The jobs
// run on a pool the windows share: a window closed while a photo decodes does not wait for it,
// the decoder finishes on its own and its result goes nowhere; the batch's photos that have not
// started decoding are not decoded.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "pictures/PictureActions.h"
#include "ui/PicturesModel.h"

namespace kalvoro {

// Photos loaded for consecutive slots: the engine's dry-run import of them.
struct TPhotoBatch {
    int First = 1;
    QStringList Paths;
    TFit Fit = TFit::Crop;
    std::optional<TImportResult> Result;  // empty when Error says why
    QString Error;
    // What each of Result's pictures shows, made beside them with the window's dithering.
    std::vector<TShownPicture> Shown;
};

// A photo fitted again with another fit or crop view.
struct TRefit {
    int Slot = 0;
    IconTableEntry Entry;
    TSlotChange Change;  // Picture is filled by the worker
    bool CropEdit = false;
    int Generation = 0;
    int Gesture = 0;  // the crop view gesture it belongs to (TUndoStep::Gesture)
};

class TPicturesJobs : public QObject {
    Q_OBJECT

  public:
    explicit TPicturesJobs(QObject* parent = nullptr);
    ~TPicturesJobs() override;

    // Reads path; Opened follows. Results of the file open before are dropped from now on.
    void Open(const QString& path);
    // Forgets the file: nothing of it is reported any more.
    void Forget();
    // Whether a task of any window runs still (a photo's decode, a file's read).
    static bool Running();
    // For the end of the program, once the windows are gone: ends the process at once when a task
    // still runs, else returns result. Photos still decoding are not waited for (a 12-MP decode
    // takes a second and more, and the application object would join each): what they would
    // deliver goes to no one, and they only read. No save runs then: a window waits for its own.
    static int EndWithoutWaiting(int result);
    // Loads paths for slot first and the next ones of file (as the version named); Progress
    // and PhotosLoaded follow. False while another batch is loading.
    bool LoadPhotos(const QString& file, int named, int first, const QStringList& paths, TFit fit,
                    TDither dither);
    // Ends the batch loading: nothing more of it is reported, photos not started are not
    // decoded. False when none is loading.
    bool StopPhotos();
    // Reads a photo whole, reduced to side; WholeLoaded follows.
    void LoadWhole(const QString& path, int side);
    // Only the newest request waiting matters; Refitted follows for each one run.
    void Refit(TRefit refit);
    // Drops a refit that waits.
    void DropRefits() { refitNext_.reset(); }
    int Generation() const { return generation_; }

    // Runs work on the pool while the GUI thread keeps painting (user input waits), then
    // rethrows its failure here. A TRunner for the model's save and export.
    void RunAndWait(const std::function<void()>& work);

    bool Opening() const { return opening_; }
    bool Loading() const { return loading_; }
    bool Busy() const { return opening_ || loading_ || refitRunning_; }

  signals:
    void Opened(QString path, std::shared_ptr<TPictureFile> file, QString error);
    void Progress(int done, int total);
    void PhotosLoaded(TPhotoBatch batch);
    void Refitted(TRefit refit, QString error);
    // The photo's own size, upright, and the whole of it reduced; null when it cannot be read.
    void WholeLoaded(QString path, QSize size, QImage whole);

  private:
    // What the workers report to, cut off when the jobs go.
    struct TLink {
        std::mutex Mutex;
        TPicturesJobs* Jobs = nullptr;
        // The jobs' generation, for the workers to ask without the GUI thread.
        std::atomic<int> Generation{0};
    };
    // Whether what a worker does for generation is wanted still: the jobs are there and the
    // file it was for is the open one. A batch that is not stops before its next photos decode.
    static bool Wanted(const std::shared_ptr<TLink>& link, int generation);
    // Calls deliver on the GUI thread unless the jobs are gone or the file was changed
    // meanwhile.
    static void Deliver(const std::shared_ptr<TLink>& link, int generation,
                        std::function<void()> deliver);
    static bool Gone(const std::shared_ptr<TLink>& link);
    static QThreadPool& Pool();

    int generation_ = 0;
    bool opening_ = false;
    bool loading_ = false;
    bool refitRunning_ = false;
    // The loading batch's: set by StopPhotos, asked by its workers.
    std::shared_ptr<std::atomic<bool>> batchStopped_;
    std::optional<TRefit> refitNext_;
    std::shared_ptr<TLink> link_;
};

}  // namespace kalvoro
