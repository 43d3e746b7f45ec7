// The editor of integer and float nodes with a linear or logarithmic representation: a line
// edit for typed values beside a slider over the node's range that writes while it is dragged,
// at most every 50 ms.
#pragma once

#include <QLineEdit>
#include <QSlider>
#include <QWidget>

#include <cstdint>

#include "SliderScale.h"

class GenAPINodeItem;

class LineEditWithSlider : public QWidget {
    Q_OBJECT
public:
    explicit LineEditWithSlider(QWidget* parent = nullptr);

    void setValue(GenAPINodeItem* item);
    void getValue();
    int calcSliderVal(int64_t v) const;
    int calcSliderVal(double v) const;
    int64_t convSliderValToInt(int p) const;
    double convSliderValToFloat(int p) const;
    int64_t getValidNodeValue(int64_t v) const;
    double getValidNodeValue(double v) const;
    void getSliderValue();
    bool hasTracking() const { return slider.hasTracking(); }
    void setTracking(bool on) { slider.setTracking(on); }

    QLineEdit* lineEditWidget() { return &lineEdit; }
    QSlider* sliderWidget() { return &slider; }
    const SliderScale& sliderScale() const { return map; }

public slots:
    void lineEdit_EditingFinished();
    void slider_Pressed();
    void slider_Released();
    void slider_Moved(int val);
    void timeElapsed() { getValue(); }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    bool isFloat() const;
    void placeSlider();

    QLineEdit lineEdit;
    QSlider slider{Qt::Horizontal};
    GenAPINodeItem* node = nullptr;
    SliderScale map;
    int timerId = 0;
    int lastSliderValue = -1;
    bool dragging = false;
};
