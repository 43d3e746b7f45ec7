// The graphics view inside an ImageView; it only knows its owner.
#pragma once

#include <QGraphicsView>

class ImageView;

class GraphicsView : public QGraphicsView {
    Q_OBJECT
public:
    explicit GraphicsView(ImageView* v) : m_view(v) {}

private:
    ImageView* m_view;
};
