// The viewer's only top-level window and its controller: camera open and close, acquisition,
// display, snapshot, zoom, removal, and the message log.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QMutex>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "OrvuCamApi.h"

namespace Ui {
class MainWindow;
}
class DispThread;
class FeatureView;
class ImageView;

enum MAIN_STATE : uint32_t {
    MAIN_STATE_NO_CAMERA = 1,
    MAIN_STATE_SELECTING = 2,
    MAIN_STATE_OPENED = 3,
    MAIN_STATE_ACQUIRING = 5,
};

class MainWindow : public QMainWindow {
    Q_OBJECT
    friend class DispThread;

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void change_state(MAIN_STATE state);
    void update_main_dialog();
    void open_camera();
    void close_camera();
    bool get_camera_parameter(bool* changed);
    void initialize_image_view(int width, int height);
    bool open_stream();
    void close_stream();
    void start_acquisition();
    void stop_acquisition();
    void set_disp_image(bool checked);
    void execute_software_trigger();
    void scaleImage(double factor);
    void update_capture_image();
    void terminate();

    // What a user sees, for tests and tools.
    MAIN_STATE mainState() const { return main_state; }
    double zoomFactor() const { return zoom_factor; }
    QImage capturedImage() const { return captured_image; }
    quint64 capturedBlockId() const { return captured_block_id; }
    DispThread* dispThread() const { return disp_thread; }
    ImageView* imageView() const { return image_view; }
    FeatureView* featureView() const { return feature_view; }
    Orvu::CAM_HANDLE cameraHandle() const { return camera_handle; }
    Orvu::CAM_STRM_HANDLE streamHandle() const { return stream_handle; }
    Orvu::CAM_SIGNAL_HANDLE removalSignal() const { return removal_signal; }
    bool isAcquiring() const { return acquiring.load(std::memory_order_acquire); }

    static void CallBackImageAcquired(Orvu::CAM_HANDLE hCam, Orvu::CAM_STRM_HANDLE hStrm,
                                      Orvu::_CAM_IMAGE_INFO* pImageInfo, uint32_t uiBufferIndex, void* pContext);
    static void CallBackErrorImage(Orvu::CAM_HANDLE hCam, Orvu::CAM_STRM_HANDLE hStrm, uint32_t status,
                                   uint32_t uiBufferIndex, void* pContext);
    static void CallbackBufferBusy(Orvu::CAM_HANDLE hCam, Orvu::CAM_STRM_HANDLE hStrm, uint32_t uiBufferIndex,
                                   void* pContext);

    // Bytes of a BGRA picture of this size, or 0 when the size overflows or a picture cannot hold it.
    static uint64_t DisplayBufferSize(uint32_t width, uint32_t height);

signals:
    void Update_Image(QImage pimage);
    void Zoom_In();
    void Zoom_Out();
    void Zoom_Reset();
    void writeLog(QString wstring);
    void Set_Image_Size(int width, int height);
    void Clear_Image();

public slots:
    void check_software_trigger_mode();
    void removed_camera();
    void disp_image(QImage image, quint64 blockId);
    void disp_fps(double capFps, double dispFps);
    void set_error(Orvu::CAM_API_STATUS status, QString title_str);
    void write_log(QString wstring);

private slots:
    void on_actionOpen_triggered();
    void on_action_Menu_Open_triggered();
    void on_actionClose_triggered();
    void on_action_Menu_Close_triggered();
    void on_action_Menu_Exit_triggered();
    void on_actionStart_triggered();
    void on_action_Menu_Start_triggered();
    void on_actionStop_triggered();
    void on_action_Menu_Stop_triggered();
    void on_actionPause_triggered(bool checked);
    void on_action_Menu_Pause_triggered(bool checked);
    void on_actionSoftwareTrigger_triggered();
    void on_action_Menu_One_Shot_triggered();
    void on_actionSnapshot_triggered();
    void on_action_Menu_Snapshot_triggered();
    void on_actionZoomIn_triggered();
    void on_action_Menu_Zoom_In_triggered();
    void on_actionZoomOut_triggered();
    void on_action_Menu_Zoom_Out_triggered();
    void on_actionNormalSize_triggered();
    void on_action_Menu_Normal_Size_triggered();
    void on_action_Menu_About_triggered();
    void on_pushButtonClear_clicked();

private:
    void write_plain_line(const QString& line);
    // An error line and an optional note, in the message log and on stderr.
    void report_start_failure(Orvu::CAM_API_STATUS status, const QString& title, const QString& note);

    Ui::MainWindow* ui;
    std::atomic<bool> image_received{false};
    Orvu::CAM_STRM_HANDLE stream_handle = 0;
    uint32_t pixel_format = 0;
    // Display buffers: BGRA pictures of the stream's size that the display thread converts into;
    // the first is made at stream open, more (up to three) while pictures are still held.
    std::vector<QImage> disp_buffer;
    uint32_t image_width = 0;
    uint32_t image_height = 0;
    std::atomic<uint32_t> frame_count{0};
    std::atomic<bool> acquiring{false};
    std::atomic<bool> display_enabled{true};
    Orvu::CAM_SIGNAL_HANDLE removal_signal = 0;
    bool camera_opened = false;
    uint32_t camera_index = 0;
    Orvu::CAM_HANDLE camera_handle = 0;
    DispThread* disp_thread = nullptr;
    uint32_t last_block_id = 0;
    FeatureView* feature_view = nullptr;
    QImage captured_image;
    quint64 captured_block_id = 0;  // block id of captured_image
    QMutex image_mutex;
    double zoom_factor = 1.0;
    bool skip_fps_report = false;
    ImageView* image_view = nullptr;
    MAIN_STATE main_state = MAIN_STATE_NO_CAMERA;
    bool log_enabled = true;
    QString last_save_path;
    // The frame-rate label's text while no stream runs.
    QString fps_idle_text;
    // A picture is on its way to the GUI thread; the display thread sends no other meanwhile.
    std::atomic<bool> picture_in_flight{false};
};
