// The viewer's main window, selection dialog, image view and display thread on the simulated
// cameras. CTest runs each test function (and each row of `pixels`) in its own process.
#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

#include "DispThread.h"
#include "GraphicsView.h"
#include "ImageGraphicsItem.h"
#include "ImageView.h"
#include "OrvuCamUtl.h"
#include "StatusNames.h"
#include "ViewerSession.h"
#include "camsim.h"
#include "ViewerTestMain.h"

using namespace Orvu;

namespace {

// The next Cam_Close is refused, the way the camera API refuses a close from inside one of the
// camera's own callbacks: the camera stays open.
std::atomic<bool> g_refuseNextClose{false};

}  // namespace

// This program's calls of Cam_Close come here first (the viewer is linked in statically).
CAM_API_STATUS Orvu::Cam_Close(CAM_HANDLE hCam)
{
    if (g_refuseNextClose.exchange(false))
        return CAM_API_STS_BUSY;
    static const auto real = reinterpret_cast<CAM_API_STATUS (*)(CAM_HANDLE)>(dlsym(RTLD_NEXT, "Cam_Close"));
    return real(hCam);
}

namespace {

std::string Cameras(const char* formats, int count = 1, int width = 64, int height = 48)
{
    return "[camera]\ncount = " + std::to_string(count) + "\nwidth = " + std::to_string(width) +
           "\nheight = " + std::to_string(height) + "\npixel_formats = " + formats + "\nmax_frame_rate = 60\n";
}

const std::vector<const char*> kAll = {
    "actionClose", "action_Menu_Close", "actionStart", "action_Menu_Start", "actionPause", "action_Menu_Pause",
    "actionStop", "action_Menu_Stop", "actionSoftwareTrigger", "action_Menu_One_Shot", "actionSnapshot",
    "action_Menu_Snapshot", "actionZoomIn", "action_Menu_Zoom_In", "actionZoomOut", "action_Menu_Zoom_Out",
    "actionNormalSize", "action_Menu_Normal_Size"};

// Answers the file dialog with this name and filter.
std::function<bool(QWidget*)> SaveAs(const QString& path, const QString& filter)
{
    return [=](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr)
            return false;
        const QFileInfo file(path);
        if (dialog->directory().absolutePath() != file.absolutePath())
            dialog->setDirectory(file.absolutePath());
        dialog->selectNameFilter(filter);
        // Typed as a user would; the dialog may still be loading its folder, so check and
        // try again at the next poll.
        if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
            edit->setText(file.fileName());
        if (dialog->selectedFiles().value(0) != path)
            return false;
        static_cast<QDialog*>(dialog)->accept();
        return !dialog->isVisible();
    };
}

// Presses the button of this role in a message box.
bool Press(QWidget* modal, QMessageBox::StandardButton which)
{
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr || box->button(which) == nullptr)
        return false;
    box->button(which)->click();
    return true;
}

// Mean of the blue, green and red bytes of a picture.
double MeanLevel(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* line = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            sum += line[4 * x] + line[4 * x + 1] + line[4 * x + 2];
    }
    return rgb.isNull() ? 0 : sum / (3.0 * rgb.width() * rgb.height());
}

// What this process writes to stderr (the file descriptor, as a terminal would see it) from
// construction to take().
class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        m_file = std::tmpfile();
        m_saved = dup(STDERR_FILENO);
        if (m_file == nullptr || m_saved < 0 || dup2(fileno(m_file), STDERR_FILENO) < 0)
            qFatal("cannot redirect stderr");
    }
    ~StderrCapture() { take(); }
    QString take()
    {
        if (m_file == nullptr)
            return m_text;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        std::rewind(m_file);
        QByteArray bytes;
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, m_file)) > 0;)
            bytes.append(chunk, static_cast<int>(n));
        std::fclose(m_file);
        m_file = nullptr;
        m_text = QString::fromLocal8Bit(bytes);
        return m_text;
    }

private:
    FILE* m_file = nullptr;
    int m_saved = -1;
    QString m_text;
};

}  // namespace

class ViewerTest : public QObject {
    Q_OBJECT
private slots:
    void startupEnabling();
    void startupFailureShown();
    void installedViewerWithoutSdkFolder();
    void messageLog();
    void displayBufferSize();
    void openCancelClose();
    void selectionEnterOpens();
    void acquisitionStates();
    void zoomSteps();
    void pixels_data();
    void pixels();
    void snapshotNaming();
    void framesOfOtherSizeSkipped();
    void onePictureInFlight();
    void removalWhileAcquiring();
    void removalWhileModal();
    void removalSignalKeptAfterFailedClose();
    void triggerEntries();
    void demoCameras_data();
    void demoCameras();
    void exposureSetsBrightness();
};

void ViewerTest::startupEnabling()
{
    ViewerSession s(Cameras("Mono8"));
    MainWindow& w = s.window();
    QCOMPARE(w.mainState(), MAIN_STATE_NO_CAMERA);
    QVERIFY(AllEnabled(s, kAll, false));
    QVERIFY(AllEnabled(s, {"actionOpen", "action_Menu_Open", "action_Menu_Exit", "action_Menu_About"}, true));
    QCOMPARE(w.size(), QSize(1200, 880));
    QCOMPARE(w.windowTitle(), QString("OrvuCamLinuxViewer"));

    auto* toolbar = w.findChild<QToolBar*>("mainToolBar");
    QVERIFY(!toolbar->isMovable());
    QCOMPARE(w.findChild<QDockWidget*>("dockWidget_Top")->features(), QDockWidget::DockWidgetVerticalTitleBar);
    for (const char* dock : {"dockWidgetBottom", "dockWidgetRight"})
        QCOMPARE(w.findChild<QDockWidget*>(dock)->features(),
                 QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* log = w.findChild<QTextEdit*>("messageLogEdit");
    QVERIFY(log->isReadOnly());
    QVERIFY(!log->acceptRichText());
    QCOMPARE(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    for (const char* icon : {"Open", "Close", "Play", "Pause", "Stop", "OneShot", "ZoomIn", "ZoomX1", "ZoomOut"})
        QCOMPARE(QImage(QString(":/images/Icon/%1.png").arg(icon)).size(), QSize(24, 24));
    QCOMPARE(QImage(":/images/Icon/SnapShot.png").size(), QSize(32, 32));
    QCOMPARE(QImage(":/images/Icon/info.bmp").size(), QSize(20, 20));
    QCOMPARE(QImage(":/images/Icon/Viewer_Main_icon_2.ico").size(), QSize(32, 32));
    QCOMPARE(QImage(":/images/FeatureView/images/Folded.png").size(), QSize(16, 16));
    QCOMPARE(QImage(":/images/FeatureView/images/RefreshArrow_Blue.png").size(), QSize(32, 32));
}

// A camera API that cannot load the camera library leaves a window that can do nothing: it says
// so at once, in the message log at its full size and on stderr, and names the folder it used.
void ViewerTest::startupFailureShown()
{
    TestSdk sdk("");  // an SDK folder whose lib/ holds no library
    const QString dir = QString::fromStdString(sdk.Dir());
    const struct {
        QString sdkFolder;
        QString note;
    } cases[] = {
        {dir, "  The camera library was looked for in " + dir + "/lib/ (ORVUCAMSDK=" + dir + ")."},
        {dir + "/", "  The camera library was looked for in " + dir + "/lib/ (ORVUCAMSDK=" + dir + "/)."},
        {"relative/sdk", "  No camera library was looked for: ORVUCAMSDK=relative/sdk is not an absolute folder."},
    };
    for (const auto& c : cases) {
        setenv("ORVUCAMSDK", c.sdkFolder.toLocal8Bit().constData(), 1);
        StderrCapture stderrText;
        MainWindow w;
        const QString said = stderrText.take();
        w.show();
        const QString expected = "ERROR: Sys_Initialize error! [CAM_API_STS_DLL_LOAD_ERR]\n" + c.note;
        QCOMPARE(w.findChild<QTextEdit*>("messageLogEdit")->toPlainText(), expected);
        QCOMPARE(said, expected + "\n");

        // The panels have their sizes, so the log is in view without dragging it open.
        auto* bottom = w.findChild<QDockWidget*>("dockWidgetBottom");
        QVERIFY2(QTest::qWaitFor([&] { return bottom->height() == 170; }),
                 qPrintable(QString("the log's dock is %1 pixels high").arg(bottom->height())));
        QCOMPARE(w.findChild<QDockWidget*>("dockWidget_Top")->height(), 25);
        QCOMPARE(w.findChild<QDockWidget*>("dockWidgetRight")->width(), 500);
        auto* log = w.findChild<QTextEdit*>("messageLogEdit");
        QVERIFY(log->isVisible());
        QVERIFY2(log->viewport()->height() >= 3 * log->fontMetrics().height(),
                 qPrintable(QString::number(log->viewport()->height())));
        QCOMPARE(w.mainState(), MAIN_STATE_NO_CAMERA);
        QVERIFY(w.findChild<QAction*>("actionOpen")->isEnabled());
        QVERIFY(!w.findChild<QAction*>("actionStart")->isEnabled());
    }
}

// The installed viewer started from a terminal with ORVUCAMSDK unset and no SDK in the default
// folder: the terminal shows the failure and the folder that was searched. CTest runs it with an
// empty /opt of its own (Test/Install/private_opt.sh).
void ViewerTest::installedViewerWithoutSdkFolder()
{
    if (QFile::exists("/opt/OrvuCamSDK/lib"))
        QSKIP("an SDK is installed in /opt/OrvuCamSDK (run through Test/Install/private_opt.sh to hide it)");
    TestSdk sdk("");  // for HOME only
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("ORVUCAMSDK");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess viewer;
    viewer.setProcessEnvironment(env);
    viewer.setProcessChannelMode(QProcess::SeparateChannels);
    viewer.start(VIEWER_PROGRAM, QStringList());
    QVERIFY2(viewer.waitForStarted(30000), qPrintable(viewer.errorString()));
    const QString note =
        "  The camera library was looked for in /opt/OrvuCamSDK/lib/, the default SDK folder (ORVUCAMSDK is unset).\n";
    QString said;
    const bool told = QTest::qWaitFor(
        [&] {
            said += QString::fromLocal8Bit(viewer.readAllStandardError());
            return said.contains(note) || viewer.state() == QProcess::NotRunning;
        },
        60000);
    const bool stillRunning = viewer.state() == QProcess::Running;
    viewer.kill();
    viewer.waitForFinished(30000);
    QVERIFY(told);
    QVERIFY2(said.contains("ERROR: Sys_Initialize error! [CAM_API_STS_DLL_LOAD_ERR]\n" + note), qPrintable(said));
    QVERIFY2(stillRunning, "the viewer ended instead of showing its window");
}

void ViewerTest::messageLog()
{
    ViewerSession s(Cameras("Mono8"));
    MainWindow& w = s.window();
    w.set_error(7, "Error Cam_Open()");
    w.set_error(23, "t23");
    w.set_error(4106, "t4106");
    w.set_error(0xFFFFFFFF, "last");
    // A camera's text is shown as it is, never as markup.
    w.write_log("<b>bold</b> <img src=\"/etc/hostname\">");
    QCOMPARE(s.logText(), QString("ERROR: Error Cam_Open() [CAM_API_STS_INVALID_CAMERA_HANDLE]\n"
                                  "ERROR: t23 [UNKNOWN]\n"
                                  "ERROR: t4106 [CAM_API_STS_MISSING_PACKETS ]\n"
                                  "ERROR: last [CAM_API_STS_UNSUCCESSFUL]\n"
                                  "<b>bold</b> <img src=\"/etc/hostname\">"));
    QCOMPARE(QString(StatusName(0x1005)), QString("CAM_API_STS_UNEXPECTED_BUFFER_SIZE "));
    QCOMPARE(QString(StatusName(0xA100)), QString("CAM_API_STS_DATA_DISCARDED"));

    w.findChild<QPushButton*>("pushButtonClear")->click();
    QCOMPARE(s.logText(), QString());
    w.write_log("first");
    QCOMPARE(s.logText(), QString("first"));

    QString about;
    QSize iconSize;
    QVERIFY(s.triggerWithModal("action_Menu_About", [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr)
            return false;
        about = box->text() + "|" + box->informativeText();
        iconSize = box->iconPixmap().size();
        return Press(modal, QMessageBox::Ok);
    }));
    QCOMPARE(iconSize, QSize(32, 32));
    QVERIFY2(about.startsWith("OrvuCamLinuxViewer|Version : 0.1.1 (2016/02/26)\n\n  OrvuU3vDriver : "),
             qPrintable(about));
    QVERIFY(about.contains("\n  OrvuCamApi    : "));
}

void ViewerTest::displayBufferSize()
{
    struct Case {
        uint32_t width, height;
        uint64_t bytes;
    };
    const Case cases[] = {{1920, 1200, 9216000}, {4096, 3000, 49152000}, {0, 100, 0}, {100, 0, 0},
                          // width x height x 4 wraps in 32 bits; a picture holds at most INT_MAX bytes
                          {65536, 65536, 0}, {0x40000000, 1, 0}, {32768, 16384, 0}, {32767, 16384, 2147418112}};
    for (const Case& c : cases)
        QCOMPARE(MainWindow::DisplayBufferSize(c.width, c.height), c.bytes);
}

void ViewerTest::openCancelClose()
{
    ViewerSession s(Cameras("Mono8", 2));
    MainWindow& w = s.window();
    int rows = -1;
    bool firstSelected = false, openOffWhileSelecting = false;
    QString secondSerial;
    QVERIFY(s.triggerWithModal("action_Menu_Open", [&](QWidget* modal) {
        auto* list = modal->findChild<QTreeWidget*>("discoveryWidget");
        if (list == nullptr || list->topLevelItemCount() < 2)
            return false;
        rows = list->topLevelItemCount();
        firstSelected = list->currentItem() == list->topLevelItem(0);
        secondSerial = list->topLevelItem(1)->text(2);
        openOffWhileSelecting = !s.action("actionOpen")->isEnabled();
        modal->findChild<QPushButton*>("cancelButton")->click();
        return true;
    }));
    QCOMPARE(rows, 2);
    QVERIFY(firstSelected);
    QCOMPARE(secondSerial, QString("SIM00002"));
    QVERIFY(openOffWhileSelecting);
    QCOMPARE(w.mainState(), MAIN_STATE_NO_CAMERA);
    QVERIFY(s.action("actionOpen")->isEnabled());

    QVERIFY(s.openCamera(1));
    CAM_INFO info = {};
    QCOMPARE(Cam_GetInformation(w.cameraHandle(), 0, &info), 0u);
    QCOMPARE(QString(info.szSerialNumber), QString("SIM00002"));
    QVERIFY(AllEnabled(s, {"actionClose", "action_Menu_Close", "actionStart", "action_Menu_Start",
                           "actionZoomIn", "actionZoomOut", "action_Menu_Normal_Size"},
                       true));
    QVERIFY(AllEnabled(s, {"actionOpen", "actionPause", "actionStop", "actionSnapshot", "actionNormalSize"}, false));
    QVERIFY(w.imageView() != nullptr);
    QVERIFY(w.featureView() != nullptr);
    QCOMPARE(w.imageView()->item()->boundingRect(), QRectF(0, 0, 64, 48));

    // Open while a camera is open does nothing.
    s.action("action_Menu_Open")->trigger();
    QCOMPARE(w.mainState(), MAIN_STATE_OPENED);

    s.action("actionClose")->trigger();
    QCOMPARE(w.mainState(), MAIN_STATE_NO_CAMERA);
    QVERIFY(w.imageView() == nullptr);
    QVERIFY(w.featureView() == nullptr);
    QVERIFY(AllEnabled(s, kAll, false));
    QVERIFY(!s.logText().contains("ERROR"));
}

// Enter in the selection dialog opens the selected camera, as it comes up and after a row was
// chosen with the keyboard.
void ViewerTest::selectionEnterOpens()
{
    ViewerSession s(Cameras("Mono8", 2));
    MainWindow& w = s.window();
    auto press = [&](bool secondRow) {
        return s.triggerWithModal("actionOpen", [secondRow](QWidget* modal) {
            auto* list = modal->findChild<QTreeWidget*>("discoveryWidget");
            auto* open = modal->findChild<QPushButton*>("openButton");
            if (list == nullptr || open == nullptr || list->topLevelItemCount() < 2 || !open->isEnabled())
                return false;
            if (secondRow) {
                list->setFocus();
                QTest::keyClick(list, Qt::Key_Down);
            }
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus != nullptr ? focus : modal, Qt::Key_Return);
            return true;
        });
    };
    for (const bool secondRow : {false, true}) {
        QVERIFY(press(secondRow));
        QCOMPARE(w.mainState(), MAIN_STATE_OPENED);
        CAM_INFO info = {};
        QCOMPARE(Cam_GetInformation(w.cameraHandle(), 0, &info), 0u);
        QCOMPARE(QString(info.szSerialNumber), QString(secondRow ? "SIM00002" : "SIM00001"));
        s.action("actionClose")->trigger();
    }
}

void ViewerTest::acquisitionStates()
{
    ViewerSession s(Cameras("Mono8"));
    MainWindow& w = s.window();
    QVERIFY(s.openCamera());
    s.action("actionStart")->trigger();
    QCOMPARE(w.mainState(), MAIN_STATE_ACQUIRING);
    QVERIFY(w.isAcquiring());
    QVERIFY(!s.action("actionStart")->isEnabled());
    QVERIFY(AllEnabled(s, {"action_Menu_Start", "actionClose", "actionPause", "action_Menu_Pause", "actionStop",
                           "actionSnapshot", "action_Menu_Snapshot"},
                       true));
    QVERIFY(AllEnabled(s, {"actionSoftwareTrigger", "action_Menu_One_Shot"}, false));
    const CAM_STRM_HANDLE stream = w.streamHandle();
    s.action("action_Menu_Start")->trigger();  // still enabled; does nothing while acquiring
    QCOMPARE(w.streamHandle(), stream);

    long long first = s.waitForPicture();
    QVERIFY(first >= 0);
    QCOMPARE(w.capturedImage().size(), QSize(64, 48));
    long long later = s.waitForPicture(first);
    QVERIFY(later > first);

    // The rate label: the first report after a start is dropped, the next one shows.
    auto* label = w.findChild<QLabel*>("labelDispFps");
    const QString idle = label->text();
    QCOMPARE(idle, QString("[Disp =           fps] , [Cap =           fps]"));
    const auto showsRate = [&] { return QTest::qWaitFor([&] { return label->text() != idle; }, 20000); };
    QVERIFY(showsRate());
    QVERIFY2(label->text().contains(QRegularExpression(R"(^\[Disp = [ 0-9]{3}\.\d\d fps\] , \[Cap = [ 0-9]{3}\.\d\d fps\]$)")),
             qPrintable(label->text()));

    // Paused: new frames arrive and the display thread goes on, but examines and shows none;
    // the two Pause marks are separate.
    s.action("actionPause")->trigger();
    QVERIFY(s.action("actionPause")->isChecked());
    QVERIFY(!s.action("action_Menu_Pause")->isChecked());
    QVERIFY(s.waitForDisplayPasses(2));
    const long long paused = s.shownBlockId();
    const uint64_t examined = w.dispThread()->framesExamined();
    const uint64_t sent = s.framesSent();
    // 20 passes take at least 40 ms, more than the 26 ms between display attempts.
    QVERIFY(QTest::qWaitFor([&] { return s.framesSent() >= sent + 5; }, 20000));
    QVERIFY(s.waitForDisplayPasses(20));
    QCOMPARE(w.dispThread()->framesExamined(), examined);
    QCOMPARE(s.shownBlockId(), paused);
    s.action("actionPause")->trigger();
    QVERIFY(s.waitForPicture(paused) > paused);

    s.action("actionStop")->trigger();
    QCOMPARE(w.mainState(), MAIN_STATE_OPENED);
    QVERIFY(!w.isAcquiring());
    QCOMPARE(w.streamHandle(), 0u);
    QVERIFY(AllEnabled(s, {"actionSnapshot", "action_Menu_Snapshot", "actionStart"}, true));
    QVERIFY(AllEnabled(s, {"actionPause", "actionStop"}, false));
    // No rate while stopped: the last one would read as a running stream.
    QCOMPARE(label->text(), idle);

    // Start again after a stop shows pictures and rates again; Close clears the rate too.
    s.action("actionStart")->trigger();
    QVERIFY(s.waitForPicture(s.shownBlockId()) >= 0);
    QVERIFY(showsRate());
    s.action("action_Menu_Close")->trigger();
    QCOMPARE(w.mainState(), MAIN_STATE_NO_CAMERA);
    QVERIFY(AllEnabled(s, {"actionSnapshot", "action_Menu_Snapshot"}, false));
    QCOMPARE(label->text(), idle);
    QVERIFY2(!s.logText().contains("ERROR"), qPrintable(s.logText()));
}

void ViewerTest::zoomSteps()
{
    ViewerSession s(Cameras("Mono8"));
    MainWindow& w = s.window();
    QVERIFY(s.openCamera());
    for (int i = 0; i < 3; ++i)
        s.action(i == 1 ? "action_Menu_Zoom_In" : "actionZoomIn")->trigger();
    QCOMPARE(w.zoomFactor(), 8.0);
    QCOMPARE(w.imageView()->scale(), 8.0);
    QVERIFY(AllEnabled(s, {"actionZoomIn", "action_Menu_Zoom_In"}, false));
    QVERIFY(AllEnabled(s, {"actionNormalSize", "action_Menu_Normal_Size", "actionZoomOut"}, true));
    QCOMPARE(w.imageView()->view()->transform(), QTransform::fromScale(8, 8));

    s.action("action_Menu_Normal_Size")->trigger();
    QCOMPARE(w.zoomFactor(), 1.0);
    QCOMPARE(w.imageView()->scale(), 1.0);
    QVERIFY(AllEnabled(s, {"actionNormalSize", "action_Menu_Normal_Size"}, false));

    s.action("actionZoomOut")->trigger();
    s.action("action_Menu_Zoom_Out")->trigger();
    QCOMPARE(w.zoomFactor(), 0.25);
    QVERIFY(AllEnabled(s, {"actionZoomOut", "action_Menu_Zoom_Out"}, false));

    // At 4.0 a zoom step allows Zoom In, the state refresh of a start or stop does not.
    s.action("actionNormalSize")->trigger();
    s.action("actionZoomIn")->trigger();
    s.action("actionZoomIn")->trigger();
    QCOMPARE(w.zoomFactor(), 4.0);
    QVERIFY(s.action("actionZoomIn")->isEnabled());
    s.action("actionStart")->trigger();
    QVERIFY(!s.action("actionZoomIn")->isEnabled());
    QVERIFY(s.waitForPicture() >= 0);
    s.action("actionStop")->trigger();
    QVERIFY(!s.action("actionZoomIn")->isEnabled());
    QCOMPARE(w.imageView()->scale(), 4.0);

    s.action("actionClose")->trigger();
    QCOMPARE(w.zoomFactor(), 1.0);
}

void ViewerTest::pixels_data()
{
    QTest::addColumn<QString>("format");
    for (const char* f : {"Mono8", "Mono12", "BayerRG8", "BayerGB12", "RGB8", "BGR8", "YUV411_8_UYYVYY",
                          "YUV422_8_UYVY", "YUV8_UYV"})
        QTest::newRow(f) << f;
}

// The shown picture is the conversion of the frame the camera sent for its block id; only the
// top-left corner, where the camera stamps the block id, may differ.
void ViewerTest::pixels()
{
    QFETCH(QString, format);
    const int width = 64, height = 48;
    ViewerSession s(Cameras(format.toLatin1().constData(), 1, width, height));
    MainWindow& w = s.window();
    QVERIFY(s.openCamera());
    s.action("actionStart")->trigger();
    const long long blockId = s.waitForPicture();
    QVERIFY(blockId >= 0);
    const QImage picture = w.capturedImage();
    QCOMPARE(picture.size(), QSize(width, height));

    CAM_PIXEL_FORMAT pixelFormat{};
    QCOMPARE(GetCamPixelFormat(w.cameraHandle(), &pixelFormat), 0u);
    std::vector<uint8_t> frame(s.sim<uint64_t (*)(int)>("camsim_payload_size")(0));
    QVERIFY(!frame.empty());
    QVERIFY(s.sim<int64_t (*)(int, uint64_t, void*, uint64_t)>("camsim_render_frame")(0, blockId, frame.data(),
                                                                                      frame.size()) > 0);
    std::vector<uint8_t> expected(size_t(width) * height * 4);
    QCOMPARE(ConvImage(CONV_DST_BGRA, pixelFormat, true, expected.data(), frame.data(), width, height), 0u);

    int differing = 0;
    bool varied = false;
    for (int y = 0; y < height; ++y) {
        const uchar* line = picture.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            const bool corner = y < 4 && x < 16;
            const uint8_t* e = &expected[(size_t(y) * width + x) * 4];
            if (!corner && memcmp(line + x * 4, e, 4) != 0)
                ++differing;
            varied |= memcmp(e, expected.data() + (size_t(height / 2) * width + width / 2) * 4, 3) != 0;
        }
    }
    QCOMPARE(differing, 0);
    QVERIFY2(varied, "the test pattern should not be uniform");

    // At zoom 1 the view draws exactly these pixels.
    auto* view = w.imageView()->view();
    QVERIFY(QTest::qWaitFor([&] { return w.imageView()->item()->hasImage(); }, 5000));
    view->centerOn(width / 2.0, height / 2.0);
    const QImage grab = view->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage shown = w.imageView()->item()->picture().toImage().convertToFormat(QImage::Format_ARGB32);
    const QPoint origin = view->mapFromScene(QPointF(0, 0));
    QCOMPARE(grab.copy(QRect(origin, QSize(width, height))), shown);
    QCOMPARE(shown, picture.convertToFormat(QImage::Format_ARGB32));
}

void ViewerTest::snapshotNaming()
{
    ViewerSession s(Cameras("BayerRG8"));
    MainWindow& w = s.window();
    QVERIFY(s.openCamera());
    s.action("actionStart")->trigger();
    QVERIFY(s.waitForPicture() >= 0);
    s.action("actionStop")->trigger();
    const QImage picture = w.capturedImage();
    const QString dir = QString::fromStdString(s.dir());

    struct Case {
        const char* chosen;
        const char* filter;
        const char* saved;
    };
    const Case cases[] = {{"plain", "PNG (*.png)", "plain.png"},
                          {"a.txt", "BMP (*.bmp)", "a.bmp"},
                          {"b.jpg", "JPEG (*.jpg *.jpeg)", "b.jpeg"},
                          {"c.JPEG", "JPEG (*.jpg *.jpeg)", "c.JPEG"},
                          {"d.PNG", "PNG (*.png)", "d.PNG"}};
    for (const Case& c : cases) {
        QVERIFY(s.triggerWithModal("actionSnapshot", SaveAs(dir + "/" + c.chosen, c.filter)));
        QVERIFY2(QFile::exists(dir + "/" + c.saved), c.saved);
        // The log names the file written, not the name chosen.
        QCOMPARE(s.logText().section('\n', -1), "Saved a file: " + dir + "/" + c.saved);
    }
    // Lossless files hold exactly the picture.
    QCOMPARE(QImage(dir + "/plain.png").convertToFormat(QImage::Format_RGB32),
             picture.convertToFormat(QImage::Format_RGB32));
    QCOMPARE(QImage(dir + "/a.bmp").convertToFormat(QImage::Format_RGB32),
             picture.convertToFormat(QImage::Format_RGB32));
    // Nothing but pixels reaches a file: no text chunk, no comment.
    QVERIFY(picture.textKeys().isEmpty());
    for (const char* saved : {"plain.png", "a.bmp", "b.jpeg"}) {
        QFile file(dir + "/" + saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains("BlockId"), saved);
        QVERIFY2(QImage(file.fileName()).textKeys().isEmpty(), saved);
    }

    // The next dialog starts at the last path.
    QString offered;
    QVERIFY(s.triggerWithModal("action_Menu_Snapshot", [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr)
            return false;
        offered = dialog->selectedFiles().value(0);
        dialog->reject();
        return true;
    }));
    QCOMPARE(offered, dir + "/d.PNG");

    // A name changed after the dialog asks before replacing an existing file.
    QFile existing(dir + "/keep.png");
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("keep");
    existing.close();
    bool asked = false;
    auto answer = [&](QMessageBox::StandardButton button) {
        return [&, button](QWidget* modal) {
            if (qobject_cast<QFileDialog*>(modal) != nullptr)
                return SaveAs(dir + "/keep", "PNG (*.png)")(modal) && false;
            asked = Press(modal, button);
            return asked;
        };
    };
    const QString logBefore = s.logText();
    QVERIFY(s.triggerWithModal("actionSnapshot", answer(QMessageBox::No)));
    QVERIFY(asked);
    QCOMPARE(QFileInfo(dir + "/keep.png").size(), 4);
    QCOMPARE(s.logText(), logBefore);  // nothing saved, nothing said
    asked = false;
    QVERIFY(s.triggerWithModal("actionSnapshot", answer(QMessageBox::Yes)));
    QVERIFY(asked);
    QCOMPARE(QImage(dir + "/keep.png").size(), picture.size());

    // A file that cannot be written (a folder holds its name): warning box and log line.
    QVERIFY(QDir(dir).mkdir("blocked.png"));
    bool warned = false;
    QVERIFY(s.triggerWithModal("actionSnapshot", [&](QWidget* modal) {
        if (qobject_cast<QFileDialog*>(modal) != nullptr)
            return SaveAs(dir + "/blocked", "PNG (*.png)")(modal) && false;
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box != nullptr && box->windowTitle() == "Save failed") {
            warned = box->text() == "Cannot save a file.";
            return Press(modal, QMessageBox::Ok);
        }
        return Press(modal, QMessageBox::Yes) && false;  // replace it
    }));
    QVERIFY(warned);
    QVERIFY(s.logText().endsWith("Saved a file: " + dir + "/keep.png\nCannot save a file."));
}

// Frames shorter than the geometry read at start are not shown.
void ViewerTest::framesOfOtherSizeSkipped()
{
    ViewerSession s(Cameras("Mono8"));
    MainWindow& w = s.window();
    QVERIFY(s.openCamera());
    s.sim<int (*)(int, int, uint32_t, uint64_t)>("camsim_set_stream_fault")(0, CAMSIM_STREAM_SHORT_PAYLOAD, 1000000,
                                                                           512);
    const uint64_t sent = s.framesSent();
    s.action("actionStart")->trigger();
    // Several short frames have gone out (the stream reports them incomplete) and the display
    // thread has passed over them, showing none.
    QVERIFY(QTest::qWaitFor([&] { return s.framesSent() >= sent + 3; }, 20000));
    QVERIFY(s.waitForDisplayPasses(2));
    QVERIFY(w.capturedImage().isNull());
    s.sim<int (*)(int, int, uint32_t, uint64_t)>("camsim_set_stream_fault")(0, CAMSIM_STREAM_SHORT_PAYLOAD, 0, 0);
    QVERIFY(s.waitForPicture() >= 0);
}

// While a picture is on its way to a busy GUI thread, the display thread sends no other: at most
// one picture waits in the GUI thread's queue, however long the GUI thread is busy.
void ViewerTest::onePictureInFlight()
{
    ViewerSession s(Cameras("Mono8"));
    MainWindow& w = s.window();
    QVERIFY(s.openCamera());
    s.action("actionStart")->trigger();
    QVERIFY(s.waitForPicture() >= 0);
    DispThread* thread = w.dispThread();
    struct Counts {
        std::atomic<int> sent{0};
        int delivered = 0;
    };
    // Shared with the connections, which may still run after this function.
    const auto counts = std::make_shared<Counts>();
    QObject::connect(thread, &DispThread::dispImage, thread, [counts] { ++counts->sent; }, Qt::DirectConnection);
    QObject::connect(thread, &DispThread::dispImage, &w, [counts] { ++counts->delivered; });

    // The GUI thread runs no events while the camera sends frames and the display thread makes
    // 60 passes: at least 120 ms, room for several display attempts, each with a new frame.
    const uint64_t frames = s.framesSent();
    const uint64_t passes = thread->passes();
    const QDeadlineTimer deadline(20000);
    while (!(s.framesSent() >= frames + 6 && thread->passes() >= passes + 60) && !deadline.hasExpired())
        QThread::usleep(500);
    QVERIFY(!deadline.hasExpired());
    QVERIFY2(counts->sent - counts->delivered <= 1, qPrintable(QString::number(counts->sent - counts->delivered)));
    // Once the GUI thread takes its picture, the display goes on.
    QVERIFY(s.waitForPicture(s.shownBlockId()) >= 0);
    s.action("actionStop")->trigger();
}

void ViewerTest::removalWhileAcquiring()
{
    ViewerSession s(Cameras("Mono8"));
    MainWindow& w = s.window();
    QVERIFY(s.openCamera());
    s.action("actionStart")->trigger();
    QVERIFY(s.waitForPicture() >= 0);
    w.findChild<QPushButton*>("pushButtonClear")->click();
    QCOMPARE(s.sim<int (*)(int)>("camsim_unplug")(0), 0);
    QVERIFY(QTest::qWaitFor([&] { return w.mainState() == MAIN_STATE_NO_CAMERA; }, 20000));
    // The closing calls on the vanished camera leave no error lines.
    QVERIFY(s.logText().contains("A camera has been Removed."));
    QVERIFY2(!s.logText().contains("ERROR"), qPrintable(s.logText()));
    QVERIFY(AllEnabled(s, kAll, false));
    // The log works again afterwards.
    w.write_log("after");
    QVERIFY(s.logText().endsWith("after"));
}

// The camera goes away while the About box runs modally: the window closes the camera under
// the box, and the box still closes normally.
void ViewerTest::removalWhileModal()
{
    ViewerSession s(Cameras("Mono8"));
    MainWindow& w = s.window();
    QVERIFY(s.openCamera());
    s.action("actionStart")->trigger();
    QVERIFY(s.waitForPicture() >= 0);
    bool unplugged = false;
    QVERIFY(s.triggerWithModal("action_Menu_About", [&](QWidget* modal) {
        if (qobject_cast<QMessageBox*>(modal) == nullptr)
            return false;
        if (!unplugged) {
            unplugged = s.sim<int (*)(int)>("camsim_unplug")(0) == 0;
            return false;
        }
        return w.mainState() == MAIN_STATE_NO_CAMERA && Press(modal, QMessageBox::Ok);
    }));
    QCOMPARE(w.mainState(), MAIN_STATE_NO_CAMERA);
    QVERIFY(s.logText().contains("A camera has been Removed."));
}

// A camera that refuses to close keeps the removal signal it was opened with and still sets it
// when it goes away: the window leaves that signal alive and gives the next camera its own.
void ViewerTest::removalSignalKeptAfterFailedClose()
{
    ViewerSession s(Cameras("Mono8", 2));
    MainWindow& w = s.window();
    QVERIFY(s.openCamera(0));
    const CAM_HANDLE stuck = w.cameraHandle();
    const CAM_SIGNAL_HANDLE held = w.removalSignal();
    QVERIFY(held != 0);
    g_refuseNextClose = true;
    s.action("actionClose")->trigger();
    QCOMPARE(w.mainState(), MAIN_STATE_NO_CAMERA);
    QVERIFY2(s.logText().contains("Error Cam_Close()"), qPrintable(s.logText()));

    QVERIFY(s.openCamera(1));
    QVERIFY(w.removalSignal() != 0 && w.removalSignal() != held);
    s.action("actionStart")->trigger();
    QVERIFY(s.waitForPicture() >= 0);
    QCOMPARE(s.sim<int (*)(int)>("camsim_unplug")(0), 0);
    QCOMPARE(Sys_WaitForSignal(held, 20000), CAM_API_STATUS(CAM_API_STS_SUCCESS));
    // The other camera goes on.
    QVERIFY(s.waitForDisplayPasses(20));
    QCOMPARE(w.mainState(), MAIN_STATE_ACQUIRING);
    QVERIFY(s.waitForPicture(s.shownBlockId()) >= 0);

    (void)Cam_Close(stuck);
    QCOMPARE(Sys_CloseSignal(held), CAM_API_STATUS(CAM_API_STS_SUCCESS));
}

void ViewerTest::triggerEntries()
{
    ViewerSession s(Cameras("Mono8"));
    MainWindow& w = s.window();
    QVERIFY(s.openCamera());
    const CAM_HANDLE cam = w.cameraHandle();
    QCOMPARE(SetCamTriggerMode(cam, true), 0u);
    QCOMPARE(SetCamTriggerSource(cam, CAM_TRIGGER_SOURCE_LINE0), 0u);
    s.action("actionStart")->trigger();
    QVERIFY(AllEnabled(s, {"actionSoftwareTrigger", "action_Menu_One_Shot"}, false));
    s.action("actionStop")->trigger();

    QCOMPARE(SetCamTriggerSource(cam, CAM_TRIGGER_SOURCE_SOFTWARE), 0u);
    s.action("actionStart")->trigger();
    QVERIFY(AllEnabled(s, {"actionSoftwareTrigger", "action_Menu_One_Shot"}, true));
    // In this mode the camera sends a frame for each trigger and none else.
    const uint64_t before = s.framesSent();
    s.action("actionSoftwareTrigger")->trigger();
    QVERIFY(QTest::qWaitFor([&] { return s.framesSent() == before + 1; }, 20000));
    QVERIFY(s.waitForPicture() >= 0);
    s.action("action_Menu_One_Shot")->trigger();
    QVERIFY(QTest::qWaitFor([&] { return s.framesSent() == before + 2; }, 20000));

    // The entries follow a change of the trigger mode (the browser reports such writes).
    QCOMPARE(SetCamTriggerMode(cam, false), 0u);
    w.check_software_trigger_mode();
    QVERIFY(AllEnabled(s, {"actionSoftwareTrigger", "action_Menu_One_Shot"}, false));
    s.action("actionStop")->trigger();
    QVERIFY2(!s.logText().contains("ERROR"), qPrintable(s.logText()));
}

// The cameras scripts/viewer plugs: the simulator takes every line of their configuration, and
// each camera shows a picture in every format it offers, the first being its default. One row per
// camera, each a test of its own: the colour camera's large pictures are slow under the sanitizers.
void ViewerTest::demoCameras_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<int>>("formats");
    QTest::newRow("DEMO0001") << 0 << "DEMO0001" << QSize(1280, 1024) << QList<int>{Mono8, Mono10, Mono12};
    QTest::newRow("DEMO0002") << 1 << "DEMO0002" << QSize(1920, 1200)
                              << QList<int>{BayerRG8, BayerRG10, BayerRG12, RGB8, BGR8, YUV422_8_UYVY};
}

void ViewerTest::demoCameras()
{
    QFETCH(int, row);
    QFETCH(QString, serial);
    QFETCH(QSize, size);
    QFETCH(QList<int>, formats);
    QFile config(VIEWER_DEMO_CAMERAS);
    QVERIFY(config.open(QIODevice::ReadOnly));
    ViewerSession s(config.readAll().toStdString());
    MainWindow& w = s.window();
    QVERIFY(s.openCamera(row));
    const CAM_HANDLE cam = w.cameraHandle();
    CAM_INFO info = {};
    QCOMPARE(Cam_GetInformation(cam, 0, &info), 0u);
    QCOMPARE(QString(info.szSerialNumber), serial);
    CAM_PIXEL_FORMAT format{};
    QCOMPARE(GetCamPixelFormat(cam, &format), 0u);
    QCOMPARE(int(format), formats.front());
    for (int wanted : formats) {
        const QString what = QString("%1 format 0x%2").arg(serial).arg(wanted, 0, 16);
        QVERIFY2(SetCamPixelFormat(cam, CAM_PIXEL_FORMAT(wanted)) == 0u, qPrintable(what));
        const qint64 before = w.capturedImage().cacheKey();
        s.action("actionStart")->trigger();
        QVERIFY2(QTest::qWaitFor(
                     [&] { return s.shownBlockId() >= 0 && w.capturedImage().cacheKey() != before; }, 30000),
                 qPrintable(what));
        QCOMPARE(w.capturedImage().size(), size);
        s.action("actionStop")->trigger();
        QCOMPARE(GetCamPixelFormat(cam, &format), 0u);
        QCOMPARE(int(format), wanted);
    }
    s.action("actionClose")->trigger();
    QCOMPARE(w.mainState(), MAIN_STATE_NO_CAMERA);
    QVERIFY2(!s.logText().contains("ERROR"), qPrintable(s.logText()));
}

// The demo picture follows the exposure time: twice the exposure brightens the next pictures, a
// quarter of it darkens them. The scene only scrolls, which leaves the mean of a picture as it is.
void ViewerTest::exposureSetsBrightness()
{
    ViewerSession s(Cameras("Mono8"));
    MainWindow& w = s.window();
    QVERIFY(s.openCamera());
    const CAM_HANDLE cam = w.cameraHandle();
    double exposureUs = 0;
    QCOMPARE(GetCamExposureTime(cam, &exposureUs), 0u);
    s.action("actionStart")->trigger();
    QVERIFY(s.waitForPicture() >= 0);
    const double before = MeanLevel(w.capturedImage());
    QVERIFY2(before > 40 && before < 200, qPrintable(QString::number(before)));

    const auto nextBlockId = s.sim<uint64_t (*)(int)>("camsim_next_block_id");
    const struct {
        double factor;
        double lowest, highest;  // of the new mean, relative to the one before
    } steps[] = {{2.0, 1.3, 2.0}, {0.25, 0.0, 0.5}};
    for (const auto& step : steps) {
        QCOMPARE(SetCamExposureTime(cam, exposureUs * step.factor), 0u);
        // The camera takes every frame from this one on with the new exposure.
        const long long first = static_cast<long long>(nextBlockId(0));
        QVERIFY(s.waitForPicture(first - 1) >= first);
        const double mean = MeanLevel(w.capturedImage());
        QVERIFY2(mean > before * step.lowest && mean < before * step.highest,
                 qPrintable(QString("exposure x %1: mean %2, before %3").arg(step.factor).arg(mean).arg(before)));
    }
}

VIEWER_TEST_MAIN(ViewerTest)
#include "ViewerTest.moc"
