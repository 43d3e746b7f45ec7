// The main window's central widget while a camera is open: the last frame in a graphics view,
// scaled by the zoom factor, with Select and Drag pointer modes.
#pragma once

#include <QFrame>
#include <QImage>

class GraphicsView;
class ImageGraphicsItem;
class QButtonGroup;
class QGraphicsScene;
class QLabel;
class QToolButton;

class ImageView : public QFrame {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent);

    GraphicsView* view() const { return m_graphicsView; }
    ImageGraphicsItem* item() const { return m_item; }
    double scale() const { return m_scale; }
    // A view made while the window is zoomed starts at the window's zoom.
    void set_scale(double scale);

public slots:
    void set_image_size(int width, int height);
    void update_image(QImage pimage);
    void clear_image();
    void zoomIn();
    void zoomOut();
    void zoomReset();
    void setupMatrix();
    void resetView();
    void togglePointerMode();

private:
    GraphicsView* m_graphicsView;
    QLabel* m_modeLabel;
    QToolButton* m_selectButton;
    QToolButton* m_dragButton;
    QButtonGroup* m_pointerModeGroup;
    QGraphicsScene* m_scene;
    ImageGraphicsItem* m_item;
    int m_imageWidth = 1;
    int m_imageHeight = 1;
    double m_scale = 1.0;
};
