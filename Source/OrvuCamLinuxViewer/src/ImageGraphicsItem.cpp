/*
 * Keeps the last frame as a pixmap and paints it stretched into a box of the set image size. Size
 * changes go through prepareGeometryChange, so the scene updates its index before the bounds move.
 */
#include "ImageGraphicsItem.h"

#include <QPainter>

QRectF ImageGraphicsItem::boundingRect() const
{
    return QRectF(0, 0, m_width, m_height);
}

void ImageGraphicsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // Until update_image hands over a frame, and again after clear_image, the item paints nothing.
    if (m_hasImage)
        painter->drawPixmap(QRectF(0, 0, m_width, m_height), m_pixmap, QRectF(m_pixmap.rect()));
}

void ImageGraphicsItem::update_image(const QImage& image)
{
    m_hasImage = true;
    m_pixmap = QPixmap::fromImage(image, Qt::AutoColor);
    update(boundingRect());
}

void ImageGraphicsItem::set_image_size(int width, int height)
{
    prepareGeometryChange();
    m_width = width;
    m_height = height;
}

void ImageGraphicsItem::clear_image()
{
    prepareGeometryChange();
    m_hasImage = false;
    m_width = 1;
    m_height = 1;
}
