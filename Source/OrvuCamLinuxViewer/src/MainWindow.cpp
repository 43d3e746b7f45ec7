/*
 * Runs the main window through its life with one camera: opening it from a discovery dialog,
 * building the image view and the feature browser, starting and stopping a stream, and tearing
 * everything down again. main_state decides which menu and toolbar entries are enabled, and
 * change_state updates the state and the entries together. Frames and stream errors arrive on the
 * API's notification thread through the static callbacks, which touch only atomics and emit
 * signals. Pictures come back on the GUI side through disp_image and are forwarded to the image
 * view by Update_Image. Zoom is one factor that both the window and the view follow.
 */
#include "MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStringList>
#include <QTextCursor>

#include <climits>
#include <cstdio>

#include "DiscoveryDlg.h"
#include "DispThread.h"
#include "FeatureBrowser.h"
#include "FixedText.h"
#include "ImageView.h"
#include "OrvuCamUtl.h"
#include "StatusNames.h"
#include "ui_mainwindow.h"

using namespace Orvu;

namespace {

// The last values get_camera_parameter read, kept across cameras.
uint32_t s_width = 0;
uint32_t s_height = 0;
uint32_t s_pixFormat = 0;

// Builds the shared error line: for the title "Error Cam_Open()" it gives "ERROR: Error Cam_Open()
// [name]", where name is the StatusName of the status.
QString ErrorLine(CAM_API_STATUS status, const QString& title)
{
    return QString("ERROR: %1 [%2]").arg(title, QString::fromLatin1(StatusName(status)));
}

// Where the camera API looked for the camera library: $ORVUCAMSDK/lib/, the default folder
// when the user gave none (Sys_Initialize has set the variable to it by now).
QString CameraLibraryFolderNote(bool sdkFolderGiven)
{
    // Only an absolute folder is reported as searched; a relative or empty value gets its own line
    // naming that value.
    const QString sdk = qEnvironmentVariable("ORVUCAMSDK");
    if (!sdk.startsWith('/'))
        return QString("  No camera library was looked for: ORVUCAMSDK=%1 is not an absolute folder.").arg(sdk);
    // Joins without doubling the slash: "/opt/sdk" and "/opt/sdk/" both give "/opt/sdk/lib/".
    const QString folder = sdk + (sdk.endsWith('/') ? "lib/" : "/lib/");
    if (sdkFolderGiven)
        return QString("  The camera library was looked for in %1 (ORVUCAMSDK=%2).").arg(folder, sdk);
    return QString("  The camera library was looked for in %1, the default SDK folder (ORVUCAMSDK is unset).")
        .arg(folder);
}

}  // namespace

// The icons live in this static library; a reference keeps them linked in (outside any namespace).
static void InitIconResources()
{
    Q_INIT_RESOURCE(IconResources);
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    // Registered before setupUi, so any resource paths the form uses can be resolved.
    InitIconResources();
    ui->setupUi(this);
    resize(1200, 880);
    // Centres the window on the primary screen's free area; with no screen it stays where the
    // window system puts it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The notification-thread callbacks emit writeLog; the default connection queues those calls
    // onto this window's GUI thread.
    connect(this, &MainWindow::writeLog, this, &MainWindow::write_log);

    // Sized before anything can fail: the message log is where a start-up failure shows.
    ui->dockWidget_Top->setFixedHeight(25);
    ui->dockWidgetRight->setFixedWidth(500);
    ui->dockWidgetBottom->setFixedHeight(170);
    // The label's design-time text is kept so stop_acquisition can restore it.
    fps_idle_text = ui->labelDispFps->text();

    // Sys_Initialize sets ORVUCAMSDK when it is unset, so whether the user set it is asked first.
    const bool sdkFolderGiven = qEnvironmentVariableIsSet("ORVUCAMSDK");
    CAM_API_STATUS status = Sys_Initialize(0xFFFF);
    // A failure returns before update_main_dialog, so the entries keep the states the form gave
    // them.
    if (status != CAM_API_STS_SUCCESS) {
        report_start_failure(status, "Sys_Initialize error!",
                             status == CAM_API_STS_DLL_LOAD_ERR ? CameraLibraryFolderNote(sdkFolderGiven) : QString());
        return;
    }
    status = PrepareLUT();
    if (status != CAM_API_STS_SUCCESS) {
        report_start_failure(status, "PrepareLUT error!", QString());
        return;
    }
    update_main_dialog();
}

// A window that cannot work says why at once, also to a user who started it from a terminal.
void MainWindow::report_start_failure(CAM_API_STATUS status, const QString& title, const QString& note)
{
    QStringList lines{ErrorLine(status, title)};
    if (!note.isEmpty())
        lines << note;
    // Each line goes to the message log and to stderr; write_log drops it while logging is off,
    // but stderr still gets it.
    for (const QString& line : lines) {
        write_log(line);
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    }
    // Flushed so the lines show even if the process ends right after.
    std::fflush(stderr);
}

MainWindow::~MainWindow()
{
    // close_camera runs before Sys_Terminate, so the stream and camera are released while the API
    // is still up; ui is deleted last because close_camera and set_error still use its widgets.
    terminate();
    delete ui;
}

void MainWindow::terminate()
{
    close_camera();
    const CAM_API_STATUS status = Sys_Terminate();
    if (status != CAM_API_STS_SUCCESS)
        set_error(status, "Sys_Terminate error!");
}

// ---- States ------------------------------------------------------------------------------

void MainWindow::change_state(MAIN_STATE state)
{
    main_state = state;
    update_main_dialog();
}

void MainWindow::update_main_dialog()
{
    // Sets every action in the list to the same enabled state.
    auto set = [](std::initializer_list<QAction*> actions, bool on) {
        for (QAction* a : actions)
            a->setEnabled(on);
    };
    Ui::MainWindow& u = *ui;
    switch (main_state) {
    // With no camera, only Open is available.
    case MAIN_STATE_NO_CAMERA:
        set({u.actionOpen, u.action_Menu_Open}, true);
        set({u.actionClose, u.action_Menu_Close, u.actionStart, u.action_Menu_Start, u.actionPause,
             u.action_Menu_Pause, u.actionStop, u.action_Menu_Stop, u.actionSoftwareTrigger, u.action_Menu_One_Shot,
             u.actionSnapshot, u.action_Menu_Snapshot, u.actionZoomIn, u.action_Menu_Zoom_In, u.actionZoomOut,
             u.action_Menu_Zoom_Out, u.actionNormalSize, u.action_Menu_Normal_Size},
            false);
        break;
    // While the discovery dialog is up, Open is blocked and the other entries keep their states.
    case MAIN_STATE_SELECTING:
        set({u.actionOpen, u.action_Menu_Open}, false);
        break;
    case MAIN_STATE_OPENED:
    case MAIN_STATE_ACQUIRING: {
        const bool acquiringState = main_state == MAIN_STATE_ACQUIRING;
        // Opened enables Close and Start and turns the one-shot entries off; acquiring enables
        // Snapshot and leaves the one-shot entries to check_software_trigger_mode.
        if (!acquiringState) {
            set({u.actionClose, u.action_Menu_Close, u.actionStart, u.action_Menu_Start}, true);
            set({u.actionSoftwareTrigger, u.action_Menu_One_Shot}, false);
        } else {
            set({u.actionSnapshot, u.action_Menu_Snapshot}, true);
        }
        set({u.actionPause, u.action_Menu_Pause, u.actionStop, u.action_Menu_Stop}, acquiringState);
        set({u.actionZoomIn, u.action_Menu_Zoom_In}, zoom_factor < 4.0);
        set({u.actionZoomOut, u.action_Menu_Zoom_Out}, zoom_factor > 0.25);
        set({u.actionNormalSize}, zoom_factor != 1.0);
        set({u.action_Menu_Normal_Size}, true);
        break;
    }
    }
}

// ---- Camera ------------------------------------------------------------------------------

void MainWindow::open_camera()
{
    // A second open while a camera is open is ignored.
    if (camera_opened)
        return;
    change_state(MAIN_STATE_SELECTING);
    // The dialog is deleted by hand on both paths instead of waiting for its parent to delete it.
    auto* dialog = new DiscoveryDlg(this);
    connect(dialog, &DiscoveryDlg::setError, this, &MainWindow::set_error);
    if (dialog->exec() != QDialog::Accepted) {
        delete dialog;
        change_state(MAIN_STATE_NO_CAMERA);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The chosen index is read before the dialog is deleted.
    camera_index = dialog->chosenIndex();
    delete dialog;

    // Created only when none exists; close_camera resets it to 0, so each open after a close
    // creates a new one.
    if (removal_signal == 0)
        Sys_CreateSignal(&removal_signal);
    const CAM_API_STATUS status = Cam_Open(camera_index, &camera_handle, removal_signal, true, nullptr, 1);
    if (status != CAM_API_STS_SUCCESS) {
        set_error(status, "Error Cam_Open()");
        CAM_GENICAM_ERROR_INFO info = {};
        // The GenICam description is fetched only for a GenICam error; a null description pointer
        // is logged as empty text.
        if (status == CAM_API_STS_GENICAM_ERR && Misc_GetLastGenICamError(&info) == CAM_API_STS_SUCCESS)
            write_log(QString("  GenICam Error description: %1")
                          .arg(QString::fromUtf8(info.pszDescription != nullptr ? info.pszDescription : "")));
        // Reset to 0 so that close_camera and the other handle checks see no camera.
        camera_handle = 0;
        change_state(MAIN_STATE_NO_CAMERA);
        QApplication::restoreOverrideCursor();
        return;
    }
    // A failure from here on goes through close_camera, which releases the handle and the signal
    // and clears this flag again.
    camera_opened = true;
    bool changed = false;
    if (!get_camera_parameter(&changed)) {
        // Passes success as the status because the failing read has already logged its own error;
        // this line only names the step.
        set_error(CAM_API_STS_SUCCESS, "Error Cam_Open()");
        close_camera();
        QApplication::restoreOverrideCursor();
        return;
    }
    frame_count = 0;
    last_block_id = 0;
    initialize_image_view(static_cast<int>(image_width), static_cast<int>(image_height));
    // The browser has no parent until the dock takes it; close_camera detaches it and deletes it.
    feature_view = new FeatureView();
    ui->dockWidgetRight->setWidget(feature_view);
    feature_view->SetCam(camera_handle);
    // Edits in the browser may change the trigger settings, so the browser asks the window to
    // check the one-shot entries again.
    connect(feature_view, &FeatureView::checkSoftwareTriggerMode, this, &MainWindow::check_software_trigger_mode);
    change_state(MAIN_STATE_OPENED);
    QApplication::restoreOverrideCursor();
}

void MainWindow::close_camera()
{
    // Cleared first, so the callbacks and disp_image drop anything still arriving while the
    // teardown runs.
    acquiring.store(false, std::memory_order_release);
    if (disp_thread != nullptr)
        disp_thread->setStop(true);
    // stop_acquisition closes the stream and moves to the opened state; the move to no camera
    // comes at the end of this method.
    stop_acquisition();

    // The dock is emptied and the browser unparented before the browser is deleted, so the dock
    // never holds a deleted widget.
    QWidget* browser = ui->dockWidgetRight->widget();
    if (browser != nullptr && browser == feature_view) {
        ui->dockWidgetRight->setWidget(nullptr);
        browser->setParent(nullptr);
    }
    if (feature_view != nullptr) {
        feature_view->close();
        delete feature_view;
        feature_view = nullptr;
    }
    // After stop_acquisition this finds no thread and no stream, and only clears the buffer and
    // the count.
    close_stream();

    bool signalStillHeld = false;
    if (camera_handle != 0) {
        const CAM_API_STATUS status = Cam_Close(camera_handle);
        if (status != CAM_API_STS_SUCCESS) {
            // The camera may still hold the removal signal and set it later: keep it alive.
            set_error(status, "Error Cam_Close()");
            signalStillHeld = true;
        }
        camera_handle = 0;
    }
    if (removal_signal != 0) {
        if (!signalStillHeld)
            Sys_CloseSignal(removal_signal);
        removal_signal = 0;
    }
    // A width of 0 puts an empty placeholder in the centre.
    initialize_image_view(0, 0);
    // Puts the zoom back to 1.0 and refreshes the zoom entries, so the next camera starts at
    // normal size.
    on_actionNormalSize_triggered();
    camera_opened = false;
    change_state(MAIN_STATE_NO_CAMERA);
}

bool MainWindow::get_camera_parameter(bool* changed)
{
    *changed = false;
    // Without a handle nothing is read, and changed stays false.
    if (camera_handle == 0)
        return false;
    uint32_t value = 0;
    CAM_API_STATUS status = GetCamWidth(camera_handle, &value);
    if (status != CAM_API_STS_SUCCESS) {
        set_error(status, "Error image width.");
        return false;
    }
    image_width = value;
    status = GetCamHeight(camera_handle, &value);
    if (status != CAM_API_STS_SUCCESS) {
        set_error(status, "Error image height.");
        return false;
    }
    image_height = value;
    CAM_PIXEL_FORMAT format{};
    status = GetCamPixelFormat(camera_handle, &format);
    if (status != CAM_API_STS_SUCCESS) {
        set_error(status, "Error image pixel format.");
        return false;
    }
    pixel_format = static_cast<uint32_t>(format);
    // Compares each value with the one kept from the last read, across cameras: a width of 640
    // followed by 1280 sets changed and stores 1280. The kept values start at 0, so the first read
    // sets changed for any nonzero value.
    for (auto [now, last] : {std::pair{image_width, &s_width}, std::pair{image_height, &s_height},
                             std::pair{pixel_format, &s_pixFormat}}) {
        if (now != *last) {
            *changed = true;
            *last = now;
        }
    }
    return true;
}

// Replaces the view instead of resizing it: the old view is taken out of the window and deleted
// before a new one is built.
void MainWindow::initialize_image_view(int width, int height)
{
    if (image_view != nullptr) {
        // takeCentralWidget hands ownership back from the window, so the delete below is the only
        // one.
        takeCentralWidget();
        delete image_view;
        image_view = nullptr;
    }
    // A 0 in either dimension means there is no picture: a blank widget fills the centre instead.
    if (width != 0 && height != 0) {
        image_view = new ImageView(this);
        setCentralWidget(image_view);
        image_view->set_image_size(width, height);
        // The view follows the window's zoom, so the zoom entries and the picture agree.
        image_view->set_scale(zoom_factor);
        image_view->show();
    } else {
        setCentralWidget(new QWidget(this));
    }
}

// ---- Stream ------------------------------------------------------------------------------

uint64_t MainWindow::DisplayBufferSize(uint32_t width, uint32_t height)
{
    const uint64_t bytes = uint64_t{width} * height * 4;  // cannot wrap: both factors are 32-bit
    // A QImage addresses at most INT_MAX bytes with an int line length.
    if (width == 0 || height == 0 || uint64_t{width} * 4 > INT_MAX || bytes > INT_MAX)
        return 0;
    // For 1920 by 1080 the result is 1920*1080*4 = 8294400 bytes; a zero, or a width above
    // 536870911, gives 0, which the caller treats as no buffer.
    return bytes;
}

bool MainWindow::open_stream()
{
    // The display thread is created only when none exists; close_stream stops it, waits for it and
    // deletes it.
    if (disp_thread == nullptr) {
        disp_thread = new DispThread(this);
        connect(disp_thread, &DispThread::dispFps, this, &MainWindow::disp_fps);
        connect(disp_thread, &DispThread::dispImage, this, &MainWindow::disp_image);
        connect(disp_thread, &DispThread::removedCamera, this, &MainWindow::removed_camera);
        disp_thread->setStop(false);
        disp_thread->start(QThread::InheritPriority);
    }
    uint32_t payload = 0;
    CAM_API_STATUS status = Strm_OpenSimple(camera_handle, &stream_handle, &payload, 0, 8, 0);
    if (status != CAM_API_STS_SUCCESS) {
        set_error(status, "Strm_OpenSimple()");
        return false;
    }
    bool changed = false;
    // The size may have changed since the camera was opened, so the view is rebuilt when the read
    // reports a change.
    if (get_camera_parameter(&changed) && changed)
        initialize_image_view(static_cast<int>(image_width), static_cast<int>(image_height));

    // One ARGB32 frame of the current size. A size that DisplayBufferSize rejects leaves the list
    // empty, and a failed allocation gives a null image; both are reported as an allocation error.
    disp_buffer.clear();
    if (DisplayBufferSize(image_width, image_height) != 0)
        disp_buffer.emplace_back(static_cast<int>(image_width), static_cast<int>(image_height), QImage::Format_ARGB32);
    if (disp_buffer.empty() || disp_buffer.front().isNull()) {
        set_error(CAM_API_STS_UNSUCCESSFUL, "malloc error!");
        return false;
    }
    disp_buffer.front().fill(0);  // nothing undefined is ever shown
    // No picture is pending when a stream starts.
    picture_in_flight.store(false);
    // Each callback gets this window as its context pointer, which the static callbacks cast back
    // to MainWindow.
    status = Strm_SetCallbackImageAcquired(stream_handle, this, &MainWindow::CallBackImageAcquired);
    if (status != CAM_API_STS_SUCCESS) {
        set_error(status, "Strm_SetCallbackImageAcquired()");
        return false;
    }
    status = Strm_SetCallbackImageError(stream_handle, this, &MainWindow::CallBackErrorImage);
    if (status != CAM_API_STS_SUCCESS) {
        set_error(status, "Strm_SetCallbackImageError()");
        return false;
    }
    status = Strm_SetCallbackBufferBusy(stream_handle, this, &MainWindow::CallbackBufferBusy);
    if (status != CAM_API_STS_SUCCESS) {
        set_error(status, "Strm_SetCallbackBufferBusy()");
        return false;
    }
    // A false return leaves the stream open; start_acquisition then calls close_camera, which
    // closes it.
    return true;
}

void MainWindow::close_stream()
{
    if (disp_thread != nullptr) {
        disp_thread->setStop(true);
        disp_thread->wait();
        delete disp_thread;
        disp_thread = nullptr;
    }
    if (stream_handle != 0) {
        Strm_Close(stream_handle);
        stream_handle = 0;
    }
    disp_buffer.clear();
    frame_count = 0;
}

void MainWindow::start_acquisition()
{
    // Ignored without a camera or while a stream is running.
    if (!camera_opened || acquiring.load())
        return;
    bool changed = false;
    // open_stream checks the size again; that second check reports a change only if the camera
    // changed in between.
    if (get_camera_parameter(&changed) && changed)
        initialize_image_view(static_cast<int>(image_width), static_cast<int>(image_height));
    if (!open_stream()) {
        close_camera();
        return;
    }
    const CAM_API_STATUS status = Strm_Start(stream_handle, 8);
    if (status != CAM_API_STS_SUCCESS) {
        set_error(status, "Error stream start.");
        close_camera();
        return;
    }
    // disp_fps drops the first rate report after a start.
    skip_fps_report = true;
    ui->actionStart->setEnabled(false);
    change_state(MAIN_STATE_ACQUIRING);
    // The state is acquiring only from the line above, and check_software_trigger_mode needs that
    // state to enable the one-shot entries.
    check_software_trigger_mode();
    if (feature_view != nullptr) {
        // Any open editor is closed before every feature is read again.
        feature_view->closeEditOperation();
        feature_view->updateAllFeatures(true);
    }
    // Set last, so the callbacks and disp_image act only once the setup is complete.
    acquiring.store(true, std::memory_order_release);
}

void MainWindow::stop_acquisition()
{
    // Cleared before Strm_Stop, so the error callbacks that still run during the stop log nothing.
    acquiring.store(false, std::memory_order_release);
    if (stream_handle != 0) {
        const CAM_API_STATUS status = Strm_Stop(stream_handle);
        if (status != CAM_API_STS_SUCCESS)
            set_error(status, "Error stop acquisition.");
    }
    close_stream();
    // The last rate would read as a running stream.
    ui->labelDispFps->setText(fps_idle_text);
    // Always moves to opened, also when called from close_camera, which then moves on to no
    // camera.
    change_state(MAIN_STATE_OPENED);
    if (feature_view != nullptr)
        feature_view->updateAllFeatures(true);
}

void MainWindow::set_disp_image(bool checked)
{
    // A checked Pause entry turns the display flag off; unchecking it turns the flag back on.
    display_enabled.store(!checked, std::memory_order_release);
}

void MainWindow::execute_software_trigger()
{
    if (!camera_opened)
        return;
    const CAM_API_STATUS status = ExecuteCamSoftwareTrigger(camera_handle);
    if (status != CAM_API_STS_SUCCESS)
        set_error(status, "Error execute S/W trigger.");
}

void MainWindow::check_software_trigger_mode()
{
    // Enabled only while acquiring with trigger mode on and the source set to software; any failed
    // read leaves it off, and the && chain skips the source read when the mode is off.
    bool enable = false;
    if (camera_opened && main_state == MAIN_STATE_ACQUIRING) {
        bool mode = false;
        CAM_TRIGGER_SOURCE_TYPE source = 0;
        enable = GetCamTriggerMode(camera_handle, &mode) == CAM_API_STS_SUCCESS && mode &&
                 GetCamTriggerSource(camera_handle, &source) == CAM_API_STS_SUCCESS &&
                 source == CAM_TRIGGER_SOURCE_SOFTWARE;
    }
    ui->actionSoftwareTrigger->setEnabled(enable);
    ui->action_Menu_One_Shot->setEnabled(enable);
}

void MainWindow::removed_camera()
{
    write_log("A camera has been Removed.");
    // Logging is off during the close, so errors from closing a removed camera stay out of the
    // log; the removal line is written before that.
    const bool wasEnabled = log_enabled;
    log_enabled = false;
    close_camera();
    log_enabled = wasEnabled;
}

// ---- Callbacks (notification thread) ------------------------------------------------------

void MainWindow::CallBackImageAcquired(CAM_HANDLE hCam, CAM_STRM_HANDLE, _CAM_IMAGE_INFO* pImageInfo, uint32_t,
                                       void* pContext)
{
    // Runs on the notification thread and only counts frames and keeps the last block ID; a handle
    // the API no longer maps to an index is ignored.
    uint32_t index = 0;
    if (GetCamIndexFromCamHandle(hCam, &index) != CAM_API_STS_SUCCESS || pContext == nullptr ||
        pImageInfo == nullptr)
        return;
    auto* w = static_cast<MainWindow*>(pContext);
    const uint32_t b = static_cast<uint32_t>(pImageInfo->ullBlockId);
    // The first frame counts as one; each later frame adds the gap in block IDs, e.g. last 10 and
    // now 13 adds 3, so IDs that were skipped are counted too.
    if (!w->image_received.load(std::memory_order_acquire)) {
        w->frame_count.fetch_add(1);
        w->last_block_id = b;
        w->image_received.store(true, std::memory_order_release);
    } else {
        w->frame_count.fetch_add(b - w->last_block_id);
        w->last_block_id = b;
    }
}

void MainWindow::CallBackErrorImage(CAM_HANDLE, CAM_STRM_HANDLE, uint32_t status, uint32_t, void* pContext)
{
    auto* w = static_cast<MainWindow*>(pContext);
    // Logged only while acquiring; the writeLog signal reaches write_log on the GUI thread by a
    // queued connection.
    if (w != nullptr && w->acquiring.load(std::memory_order_acquire))
        emit w->writeLog(QString("CallBackErrorImage. (status = 0x%1)").arg(QString::number(status, 16).toUpper()));
}

void MainWindow::CallbackBufferBusy(CAM_HANDLE, CAM_STRM_HANDLE, uint32_t uiBufferIndex, void* pContext)
{
    auto* w = static_cast<MainWindow*>(pContext);
    if (w != nullptr && w->acquiring.load(std::memory_order_acquire))
        emit w->writeLog(QString("CallbackBufferBusy. (uiBufferIndex = %1)").arg(uiBufferIndex));
}

// ---- Display (GUI side) -------------------------------------------------------------------

void MainWindow::disp_image(QImage image, quint64 blockId)
{
    // Cleared on every arrival, also when the frame is dropped just below.
    picture_in_flight.store(false, std::memory_order_release);
    if (!acquiring.load(std::memory_order_acquire))
        return;
    // The picture already owns its pixels; the display thread reuses them only after this
    // window lets go of them.
    captured_image = image;
    captured_block_id = blockId;
    update_capture_image();
}

void MainWindow::update_capture_image()
{
    // The lock is held across the emit; with the direct connection to ImageView, the pixmap
    // conversion runs while the lock is held.
    QMutexLocker lock(&image_mutex);
    emit Update_Image(captured_image);
}

void MainWindow::disp_fps(double capFps, double dispFps)
{
    if (!acquiring.load(std::memory_order_acquire))
        return;
    if (skip_fps_report) {
        skip_fps_report = false;
        return;
    }
    ui->labelDispFps->setText(
        QString("[Disp = %1 fps] , [Cap = %2 fps]").arg(dispFps, 6, 'f', 2).arg(capFps, 6, 'f', 2));
}

// ---- Zoom --------------------------------------------------------------------------------

void MainWindow::scaleImage(double factor)
{
    // Multiplies the factor: zooming in from 1.0 gives 2.0, and the normal-size path multiplies
    // the 1.0 it has just set by 1.0.
    zoom_factor *= factor;
    // At 4.0 Zoom In stays on; at 8.0 it turns off.
    ui->actionZoomIn->setEnabled(zoom_factor < 8.0);
    ui->action_Menu_Zoom_In->setEnabled(zoom_factor < 8.0);
    ui->actionZoomOut->setEnabled(zoom_factor > 0.25);
    ui->action_Menu_Zoom_Out->setEnabled(zoom_factor > 0.25);
    ui->actionNormalSize->setEnabled(zoom_factor != 1.0);
    ui->action_Menu_Normal_Size->setEnabled(zoom_factor != 1.0);
    // Re-emits only once a frame has been captured; the view has already scaled itself through
    // Zoom_In, Zoom_Out or Zoom_Reset.
    if (captured_image.width() >= 1 && captured_image.height() >= 1)
        update_capture_image();
}

// ---- Message log -------------------------------------------------------------------------

void MainWindow::set_error(CAM_API_STATUS status, QString title_str)
{
    write_log(ErrorLine(status, title_str));
}

void MainWindow::write_log(QString wstring)
{
    // removed_camera turns this off to silence a close; set_error also passes through here.
    if (!log_enabled)
        return;
    write_plain_line(wstring);
}

// Lines may carry texts from the camera: they go in as plain text, never as markup.
void MainWindow::write_plain_line(const QString& line)
{
    QTextCursor cursor(ui->messageLogEdit->document());
    cursor.movePosition(QTextCursor::End);
    // A new block is started only after existing text, so the log never opens with an empty line.
    if (!ui->messageLogEdit->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(line);
    cursor.movePosition(QTextCursor::End);
    // Moving the widget's cursor to the end keeps the newest line in view.
    ui->messageLogEdit->setTextCursor(cursor);
}

void MainWindow::on_pushButtonClear_clicked()
{
    ui->messageLogEdit->clear();
}

void MainWindow::on_action_Menu_About_triggered()
{
    QMessageBox box(this);
    box.setFont(QFont("monospace", 11));
    box.setIconPixmap(QPixmap(":/images/Icon/Viewer_Main_icon_2.ico"));
    box.setText("OrvuCamLinuxViewer");
    QString text = tr("Version : 0.1.1 (2016/02/26)");
    CAM_SYSTEM_INFO info = {};
    // Without the system information, only the viewer's own line is shown.
    if (Sys_GetInformation(&info) == CAM_API_STS_SUCCESS) {
        // Each version field is read up to its terminator, or to its end when it has none.
        text += tr("\n\n  OrvuU3vDriver : ") + FixedUtf8(info.szUsbLibraryVersion);
        text += tr("\n  OrvuU3vApi2   : ") + FixedUtf8(info.szTransportVersion);
        text += tr("\n  OrvuU3vCamApi : ") + FixedUtf8(info.szCameraLibraryVersion);
        text += tr("\n  OrvuCamApi    : ") + FixedUtf8(info.szCameraApiVersion);
    }
    box.setInformativeText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    // A 545-pixel spacer in the box's grid keeps the box at least that wide.
    if (auto* layout = qobject_cast<QGridLayout*>(box.layout()))
        layout->addItem(new QSpacerItem(545, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), layout->rowCount(), 0,
                        1, layout->columnCount());
    box.exec();
}

// ---- Snapshot ----------------------------------------------------------------------------

void MainWindow::on_actionSnapshot_triggered()
{
    // There is nothing to save before the first frame.
    if (captured_image.isNull())
        return;
    QString filter;
    QString name = QFileDialog::getSaveFileName(this, tr("Save image File"), last_save_path,
                                                tr("PNG (*.png);;BMP (*.bmp);;JPEG (*.jpg *.jpeg)"), &filter);
    if (name.isEmpty())
        return;
    name = QDir::fromNativeSeparators(name);
    last_save_path = name;

    // The chosen filter's first word is the extension, e.g. "PNG (*.png)" gives "PNG".
    const QString extension = filter.section(' ', 0, 0);
    const int dot = name.lastIndexOf('.');
    const int slash = name.lastIndexOf('/');
    // A dot counts only after the last slash, so "dir.v1/shot" has no suffix.
    const QString suffix = dot > slash ? name.mid(dot + 1) : QString();
    // "shot.bmp" with the PNG filter becomes "shot.png", and a name with no suffix gets one; with
    // the JPEG filter "a.jpg" becomes "a.jpeg", since "jpg" does not end with "JPEG".
    if (!suffix.endsWith(extension, Qt::CaseInsensitive)) {
        if (dot > slash)
            name.truncate(dot);
        name += "." + extension.toLower();
        // The dialog asked about the name it showed, not about this one.
        if (QFile::exists(name) &&
            QMessageBox::question(this, tr("Save image File"),
                                  tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(name).fileName()),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
    }
    // QImage picks the file format from the suffix of the name.
    if (!captured_image.save(name)) {
        QMessageBox::warning(this, "Save failed", "Cannot save a file.", QMessageBox::Ok);
        write_log("Cannot save a file.");
        return;
    }
    // The name may differ from the one chosen in the dialog (its suffix), so say where it went.
    write_log("Saved a file: " + name);
}

// ---- Entry handlers ----------------------------------------------------------------------

void MainWindow::on_actionOpen_triggered() { open_camera(); }
void MainWindow::on_action_Menu_Open_triggered() { open_camera(); }
void MainWindow::on_actionClose_triggered() { close_camera(); }
void MainWindow::on_action_Menu_Close_triggered() { close_camera(); }
void MainWindow::on_action_Menu_Exit_triggered() { close(); }
void MainWindow::on_actionStart_triggered() { start_acquisition(); }
void MainWindow::on_action_Menu_Start_triggered() { start_acquisition(); }
void MainWindow::on_actionStop_triggered() { stop_acquisition(); }
void MainWindow::on_action_Menu_Stop_triggered() { stop_acquisition(); }
void MainWindow::on_actionPause_triggered(bool checked) { set_disp_image(checked); }
void MainWindow::on_action_Menu_Pause_triggered(bool checked) { set_disp_image(checked); }
void MainWindow::on_actionSoftwareTrigger_triggered() { execute_software_trigger(); }
void MainWindow::on_action_Menu_One_Shot_triggered() { execute_software_trigger(); }
void MainWindow::on_action_Menu_Snapshot_triggered() { on_actionSnapshot_triggered(); }

void MainWindow::on_actionZoomIn_triggered()
{
    // The view zooms itself through the signal; scaleImage then updates the factor and the
    // entries.
    emit Zoom_In();
    scaleImage(2.0);
}

void MainWindow::on_action_Menu_Zoom_In_triggered() { on_actionZoomIn_triggered(); }

void MainWindow::on_actionZoomOut_triggered()
{
    emit Zoom_Out();
    scaleImage(0.5);
}

void MainWindow::on_action_Menu_Zoom_Out_triggered() { on_actionZoomOut_triggered(); }

void MainWindow::on_actionNormalSize_triggered()
{
    emit Zoom_Reset();
    // The factor is set to 1.0 before scaleImage, whose multiply by 1.0 then only refreshes the
    // entries and the picture.
    zoom_factor = 1.0;
    scaleImage(1.0);
}

void MainWindow::on_action_Menu_Normal_Size_triggered() { on_actionNormalSize_triggered(); }
