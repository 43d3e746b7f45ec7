// The display thread of an open stream: polls the image ring for the newest image, converts it
// into the main window's BGRA display buffer and hands a copy to the GUI thread; reports the
// frame rates every 2 s and notices the camera's removal.
#pragma once

#include <QImage>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <vector>

#include "OrvuCamApi.h"

class MainWindow;

class DispThread : public QThread {
    Q_OBJECT
public:
    explicit DispThread(QObject* parent);

    void setStop(bool stop) { m_stop.store(stop, std::memory_order_release); }

    // One display step on a locked image: converts it into a BGRA picture of `pictures` that no
    // one else holds (a new one when all are held) and returns it; a null picture when the frame
    // does not match the stream's geometry or cannot be converted.
    static QImage ConvertFrame(const Orvu::_CAM_IMAGE_INFO& info, uint32_t width, uint32_t height,
                               uint32_t pixelFormat, std::vector<QImage>& pictures);
    // Pictures kept for reuse: one being filled, one on its way to the GUI thread, one shown.
    static constexpr size_t kPictures = 3;

    // What the loop has done so far, for tests and tools: passes made while acquiring, and new
    // frames locked and examined for display.
    uint64_t passes() const { return m_passes.load(); }
    uint64_t framesExamined() const { return m_examined.load(); }

signals:
    void dispFps(double capFps, double dispFps);
    // The block id travels beside the picture: whatever a picture carries ends up in the
    // user's snapshot files.
    void dispImage(QImage image, quint64 blockId);
    void removedCamera();

protected:
    void run() override;

private:
    bool stopped() const { return m_stop.load(std::memory_order_acquire); }

    std::atomic<bool> m_stop{false};
    MainWindow* m_owner;
    std::atomic<uint64_t> m_passes{0};
    std::atomic<uint64_t> m_examined{0};
};
