// The station downloads of the desktop program: dropped texts go to the
// core's download job, whose worker thread reports back through queued
// signals, so the sheet and the drop window never wait for the network.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

#include "shell/radio/station_download_job.h"

namespace velloran::ui {

class RadioDownloader : public QObject, private shell::StationDownloadObserver {
    Q_OBJECT
  public:
    explicit RadioDownloader(const std::string& stationFolder,
                             shell::StationDownloadOptions options = {}, QObject* parent = nullptr);
    ~RadioDownloader() override;

    // Downloads or refuses waiting or running.
    int pending() const { return int(job_->pending()); }
    // The text of the last state: what runs, or how the last one ended.
    const QString& status() const { return status_; }

  public slots:
    void add(const QString& droppedText);
    void cancel();

  signals:
    void started(const QString& url);
    void progress(const QString& url, qint64 received);
    // ok: a station was added or replaced (stationName); otherwise `message`
    // says why nothing changed.
    void finished(bool ok, const QString& stationName, const QString& message);
    // The status text changed (for a tooltip or a status line).
    void statusChanged(const QString& status);

  private:
    // shell::StationDownloadObserver, called on the job's thread
    void downloadStarted(const std::string& url) override;
    void downloadProgress(const std::string& url, uint64_t received) override;
    void downloadFinished(const shell::StationDownloadResult& result) override;

    void setStatus(const QString& status);

    QString status_;
    std::atomic<uint64_t> lastReceived_{0};
    std::unique_ptr<shell::StationDownloadJob> job_;
};

}  // namespace velloran::ui
