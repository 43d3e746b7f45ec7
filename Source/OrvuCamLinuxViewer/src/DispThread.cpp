/*
 * Runs the display loop on its own thread. Every 2 ms it checks for camera removal. While the main
 * window is acquiring, it locks the stream's current buffer at most once per 25 ms, converts a
 * new, error-free frame into one of a few reusable BGRA pictures, unlocks the buffer and emits the
 * picture. State shared with the GUI lives on MainWindow and is read through atomics. A stop
 * request is checked between steps, so the loop ends without emitting anything further.
 */
#include "DispThread.h"

#include <QElapsedTimer>

#include "MainWindow.h"
#include "OrvuCamUtl.h"

DispThread::DispThread(QObject* parent) : QThread(parent), m_owner(qobject_cast<MainWindow*>(parent)) {}

namespace {

// Whether a locked image is the frame the display buffer was sized for; anything else would
// be converted with the wrong geometry and read past its slot.
bool FrameFits(const Orvu::_CAM_IMAGE_INFO& info, uint32_t width, uint32_t height, uint32_t pixelFormat)
{
    if (info.pvBuf == nullptr || info.uiSizeX != width || info.uiSizeY != height ||
        info.uiPixelFormat != pixelFormat)
        return false;
    const uint64_t bits = BitPerPixel(static_cast<CAM_PIXEL_FORMAT>(pixelFormat));
    // Rounded up to whole bytes and computed in 64 bits: a 640x480 frame of 12-bit pixels needs
    // (3686400 + 7) / 8 = 460800 bytes; a bits value of 0 fails the check.
    const uint64_t needed = (uint64_t{width} * height * bits + 7) / 8;
    return bits != 0 && info.uiBufSize >= needed;
}

}  // namespace

QImage DispThread::ConvertFrame(const Orvu::_CAM_IMAGE_INFO& info, uint32_t width, uint32_t height,
                                uint32_t pixelFormat, std::vector<QImage>& pictures)
{
    if (!FrameFits(info, width, height, pixelFormat))
        return QImage();
    // Converted straight into a picture that nobody else holds: the picture owns its pixels, so
    // the next conversion cannot change a picture still queued or shown, and no copy is needed.
    QImage* picture = nullptr;
    // isDetached means no other QImage shares these pixels, so the GUI side has dropped its copy;
    // when several match, the last one is taken.
    for (QImage& p : pictures)
        if (p.isDetached() && p.width() == int(width) && p.height() == int(height))
            picture = &p;
    if (picture == nullptr) {
        if (pictures.size() >= kPictures)
            pictures.erase(pictures.begin());  // still alive where it is held
        pictures.emplace_back(int(width), int(height), QImage::Format_ARGB32);
        picture = &pictures.back();
        // A null image here means the picture could not be created, so nothing is converted.
        if (picture->isNull())
            return QImage();
    }
    if (ConvImage(CONV_DST_BGRA, static_cast<CAM_PIXEL_FORMAT>(pixelFormat), true, picture->bits(), info.pvBuf,
                  width, height) != CAM_API_STS_SUCCESS)
        return QImage();
    // The returned copy shares the pixels, so this slot counts as held until that copy is
    // released.
    return *picture;
}

void DispThread::run()
{
    MainWindow& w = *m_owner;
    QElapsedTimer dispTimer;
    QElapsedTimer rateTimer;
    dispTimer.start();
    rateTimer.start();
    uint32_t shown = 0;
    uint64_t lastShownBlockId = 0x5555;
    uint32_t index = 0;
    Orvu::_CAM_IMAGE_INFO info = {};

    while (!stopped()) {
        usleep(2000);
        // A zero timeout makes this a poll, not a wait; on removal the thread signals once and
        // ends.
        if (w.removal_signal != 0 && Orvu::Sys_WaitForSignal(w.removal_signal, 0) == Orvu::CAM_API_STS_SUCCESS) {
            emit removedCamera();
            return;
        }
        if (!w.acquiring.load(std::memory_order_acquire))
            continue;
        m_passes.fetch_add(1);

        if (w.display_enabled.load(std::memory_order_acquire) && dispTimer.elapsed() > 25) {
            dispTimer.restart();
            // A picture still queued to a busy GUI thread is not joined by another.
            if (w.image_received.load(std::memory_order_acquire) &&
                !w.picture_in_flight.load(std::memory_order_acquire) &&
                Orvu::Strm_GetCurrentBufferIndex(w.stream_handle, &index) == Orvu::CAM_API_STS_SUCCESS) {
                if (stopped())
                    return;
                if (Orvu::Strm_LockBuffer(w.stream_handle, index, &info) == Orvu::CAM_API_STS_SUCCESS) {
                    QImage picture;
                    // The block id is recorded before conversion, so a frame that fails to convert
                    // is not tried again.
                    if (info.uiStatus == 0 && info.ullBlockId != lastShownBlockId) {
                        lastShownBlockId = info.ullBlockId;
                        m_examined.fetch_add(1);
                        picture = ConvertFrame(info, w.image_width, w.image_height, w.pixel_format,
                                               w.disp_buffer);
                    }
                    // The buffer is unlocked before emitting, so it is held only during
                    // conversion.
                    Orvu::Strm_UnlockBuffer(w.stream_handle, index);
                    if (stopped())
                        return;
                    if (!picture.isNull()) {
                        ++shown;
                        // This is set before the emit; while it reads true, no further frame is
                        // locked for display.
                        w.picture_in_flight.store(true, std::memory_order_release);
                        emit dispImage(picture, lastShownBlockId);
                    }
                }
            }
            if (stopped())
                return;
            usleep(5000);
        }
        if (stopped())
            return;
        const qint64 elapsed = rateTimer.elapsed();
        if (elapsed > 2000) {
            const uint32_t captured = w.frame_count.exchange(0);
            // The capture rate comes from the window's frame counter, which is read and zeroed
            // here; for example, 120 frames over 2004 ms gives about 59.9 fps.
            emit dispFps(captured * 1000.0 / elapsed, shown * 1000.0 / elapsed);
            rateTimer.restart();
            shown = 0;
        }
    }
}
