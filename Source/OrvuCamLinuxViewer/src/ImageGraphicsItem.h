// The scene item that paints the last frame stretched to the camera's image size.
#pragma once

#include <QGraphicsPixmapItem>
#include <QImage>
#include <QPixmap>

class ImageGraphicsItem : public QGraphicsPixmapItem {
public:
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void update_image(const QImage& image);
    void set_image_size(int width, int height);
    void clear_image();

    bool hasImage() const { return m_hasImage; }
    const QPixmap& picture() const { return m_pixmap; }

private:
    bool m_hasImage = false;
    QPixmap m_pixmap;
    int m_width = 1;
    int m_height = 1;
};
