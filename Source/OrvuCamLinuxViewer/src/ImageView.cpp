/*
 * Builds a framed panel with a pointer-mode bar above a graphics view. The view shows one
 * ImageGraphicsItem in its own scene. When the parent is a MainWindow, its signals drive the panel
 * through direct connections: image size, new frames and clearing reach the item, and zoom steps
 * reach the view's transform. The zoom is one scale factor, and setupMatrix turns it into a fresh
 * transform each time rather than scaling the old one.
 */
#include "ImageView.h"

#include <QButtonGroup>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "GraphicsView.h"
#include "ImageGraphicsItem.h"
#include "MainWindow.h"

ImageView::ImageView(QWidget* parent) : QFrame(parent)
{
    m_scene = new QGraphicsScene(this);
    // The item has no parent; once added, the scene owns it and deletes it with itself, and the
    // scene belongs to this frame.
    m_item = new ImageGraphicsItem();
    m_item->setZValue(0);
    m_scene->addItem(m_item);

    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    m_graphicsView = new GraphicsView(this);
    m_graphicsView->setRenderHint(QPainter::Antialiasing, false);
    m_graphicsView->setDragMode(QGraphicsView::RubberBandDrag);
    m_graphicsView->setOptimizationFlags(QGraphicsView::DontSavePainterState);
    m_graphicsView->setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    m_graphicsView->setTransformationAnchor(QGraphicsView::AnchorUnderMouse);

    m_modeLabel = new QLabel(tr("Pointer Mode : "));
    m_selectButton = new QToolButton;
    m_selectButton->setText(tr(" Select "));
    m_selectButton->setCheckable(true);
    m_selectButton->setChecked(true);
    m_dragButton = new QToolButton;
    m_dragButton->setText(tr(" Drag "));
    m_dragButton->setCheckable(true);
    m_dragButton->setChecked(false);
    // An exclusive group makes the two buttons one choice: checking one unchecks the other.
    m_pointerModeGroup = new QButtonGroup(this);
    m_pointerModeGroup->setExclusive(true);
    m_pointerModeGroup->addButton(m_selectButton);
    m_pointerModeGroup->addButton(m_dragButton);

    auto* topLayout = new QHBoxLayout;
    topLayout->setSpacing(5);
    topLayout->addStretch();
    topLayout->addWidget(m_modeLabel);
    topLayout->addWidget(m_selectButton);
    topLayout->addWidget(m_dragButton);

    auto* layout = new QGridLayout;
    layout->addLayout(topLayout, 0, 0);
    layout->addWidget(m_graphicsView, 1, 0);
    layout->setContentsMargins(8, 2, 4, 4);
    layout->setSpacing(2);
    setLayout(layout);

    // Both buttons feed the same slot, and the slot reads the Select button rather than the
    // sender, so it does not matter which of the two toggled signals arrives.
    connect(m_selectButton, &QToolButton::toggled, this, &ImageView::togglePointerMode);
    connect(m_dragButton, &QToolButton::toggled, this, &ImageView::togglePointerMode);
    // The signals are wired only when the parent is a MainWindow; with any other parent the view
    // changes only through direct calls.
    if (auto* window = qobject_cast<MainWindow*>(parent)) {
        // Direct connections run each slot at once in the emitting thread, so a zoom step has
        // changed the view before the emit returns.
        connect(window, &MainWindow::Set_Image_Size, this, &ImageView::set_image_size, Qt::DirectConnection);
        connect(window, &MainWindow::Update_Image, this, &ImageView::update_image, Qt::DirectConnection);
        connect(window, &MainWindow::Clear_Image, this, &ImageView::clear_image, Qt::DirectConnection);
        connect(window, &MainWindow::Zoom_In, this, &ImageView::zoomIn, Qt::DirectConnection);
        connect(window, &MainWindow::Zoom_Out, this, &ImageView::zoomOut, Qt::DirectConnection);
        connect(window, &MainWindow::Zoom_Reset, this, &ImageView::zoomReset, Qt::DirectConnection);
    }

    // The view starts at scale 1.0; a caller can match the window's zoom afterwards with
    // set_scale.
    setupMatrix();
    m_graphicsView->setScene(m_scene);
}

void ImageView::set_scale(double scale)
{
    m_scale = scale;
    setupMatrix();
}

void ImageView::set_image_size(int width, int height)
{
    m_imageWidth = width;
    m_imageHeight = height;
    m_item->set_image_size(width, height);
}

void ImageView::update_image(QImage pimage)
{
    m_item->update_image(pimage);
}

void ImageView::clear_image()
{
    m_imageWidth = 1;
    m_imageHeight = 1;
    m_item->clear_image();
}

void ImageView::zoomIn()
{
    // Doubling, e.g. 1.0 to 2.0 to 4.0; no bound is applied here, and the main window's entries
    // decide how far it goes.
    m_scale *= 2;
    setupMatrix();
}

void ImageView::zoomOut()
{
    m_scale *= 0.5;
    setupMatrix();
}

void ImageView::zoomReset()
{
    m_scale = 1.0;
    // Unlike zoomIn and zoomOut, this also scrolls back to the scene origin through resetView.
    resetView();
}

void ImageView::setupMatrix()
{
    QTransform matrix;
    matrix.scale(m_scale, m_scale);
    m_graphicsView->setTransform(matrix);
}

void ImageView::resetView()
{
    setupMatrix();
    // An empty rectangle at the origin with 50-pixel margins scrolls the view so the image's
    // top-left corner is in sight.
    m_graphicsView->ensureVisible(QRectF(0, 0, 0, 0), 50, 50);
}

void ImageView::togglePointerMode()
{
    // Select keeps rubber-band selection and item interaction; Drag turns interaction off so a
    // press pans the view through its scroll bars.
    const bool select = m_selectButton->isChecked();
    m_graphicsView->setDragMode(select ? QGraphicsView::RubberBandDrag : QGraphicsView::ScrollHandDrag);
    m_graphicsView->setInteractive(select);
}
