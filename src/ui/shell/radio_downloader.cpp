/*
 * Bridges the core's station download job to Qt. The job's worker thread calls the three observer
 * methods, and each one turns its event into a signal. The constructor's own connections turn
 * those signals into a status text on this object's thread. Only setStatus writes status_, and it
 * emits statusChanged only when the text really changes, so the page's status line and the drop
 * window's tooltip are not reset with the same text.
 */
#include "ui/shell/radio_downloader.h"

namespace velloran::ui {

RadioDownloader::RadioDownloader(const std::string& stationFolder,
                                 shell::StationDownloadOptions options, QObject* parent)
    : QObject(parent) {
    // Signals emitted on the job's thread reach this object's thread queued.
    connect(this, &RadioDownloader::started, this,
            [this](const QString& url) { setStatus(tr("Downloading %1").arg(url)); });
    connect(this, &RadioDownloader::progress, this, [this](const QString& url, qint64 received) {
        setStatus(tr("Downloading %1 (%2 bytes)").arg(url).arg(received));
    });
    // Only the message is shown here. The ok flag and the station name are left to other
    // listeners, such as the page, which rereads its list on success.
    connect(this, &RadioDownloader::finished, this,
            [this](bool, const QString&, const QString& message) { setStatus(message); });
    // The job is created after every connection is in place, so even its first report finds a
    // handler. The cast is needed because the observer base is private and reachable only inside
    // the class.
    job_ = std::make_unique<shell::StationDownloadJob>(
        stationFolder, static_cast<shell::StationDownloadObserver*>(this), options);
}

RadioDownloader::~RadioDownloader() {
    job_.reset();  // cancels and joins before the signals go away
}

void RadioDownloader::add(const QString& droppedText) {
    job_->add(droppedText.toStdString());
}

void RadioDownloader::cancel() {
    job_->cancel();
}

void RadioDownloader::setStatus(const QString& status) {
    if (status_ == status) return;
    status_ = status;
    emit statusChanged(status_);
}

void RadioDownloader::downloadStarted(const std::string& url) {
    // The counter is reset so that the new download's first nonzero byte count differs from the
    // stored value and is reported.
    lastReceived_ = 0;
    emit started(QString::fromStdString(url));
}

void RadioDownloader::downloadProgress(const std::string& url, uint64_t received) {
    // libcurl calls in often; only news crosses to the window's thread.
    if (lastReceived_.exchange(received) == received) return;
    emit progress(QString::fromStdString(url), qint64(received));
}

void RadioDownloader::downloadFinished(const shell::StationDownloadResult& result) {
    emit finished(result.ok(), QString::fromStdString(result.stationName),
                  QString::fromStdString(result.message));
}

}  // namespace velloran::ui
