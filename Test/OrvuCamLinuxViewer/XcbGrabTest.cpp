// On a real X server (xcb platform) the screen shows the camera's picture at zoom 1.
#include <QApplication>
#include <QGraphicsView>
#include <QScreen>
#include <QTest>

#include "GraphicsView.h"
#include "ImageGraphicsItem.h"
#include "ImageView.h"
#include "ViewerSession.h"
#include "ViewerTestMain.h"

class XcbGrabTest : public QObject {
    Q_OBJECT
private slots:
    void screenShowsPicture();
};

void XcbGrabTest::screenShowsPicture()
{
    ViewerSession s("[camera]\nwidth = 96\nheight = 64\npixel_formats = BayerRG8\nmax_frame_rate = 30\n");
    MainWindow& w = s.window();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(s.openCamera());
    s.action("actionStart")->trigger();
    QVERIFY(s.waitForPicture() >= 0);
    s.action("actionPause")->trigger();  // the picture stays while the screen is read
    QVERIFY(s.waitForDisplayPasses(2));
    const QImage picture = w.capturedImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(QTest::qWaitFor([&] { return w.imageView()->item()->hasImage(); }, 5000));

    GraphicsView* view = w.imageView()->view();
    view->centerOn(48, 32);
    QImage screen;
    const QPoint origin = view->viewport()->mapToGlobal(view->mapFromScene(QPointF(0, 0)));
    // The X server shows the frame once the window has been painted.
    QVERIFY(QTest::qWaitFor(
        [&] {
            screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
            return !screen.isNull() && screen.copy(QRect(origin, picture.size())) == picture;
        },
        20000));
}

VIEWER_TEST_MAIN(XcbGrabTest)
#include "XcbGrabTest.moc"
