/*
 * Keeps a line edit and a slider in step with one GenAPINodeItem. setValue copies the node's range
 * and representation into a SliderScale, which turns values into slider positions and back. Typed
 * text is written to the node when editing finishes. A slider drag is written by a 50 ms timer,
 * and only when the position has moved since the last write. After each write the line edit shows
 * the value read back from the node, with its unit.
 */
#include "LineEditWithSlider.h"

#include <QHBoxLayout>
#include <QTimerEvent>

#include "GenAPINodeItem.h"

using namespace Orvu;

LineEditWithSlider::LineEditWithSlider(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&lineEdit);
    layout->addWidget(&slider);
    lineEdit.setMinimumWidth(50);
    slider.setMinimumWidth(50);
    lineEdit.resize(width() / 2, lineEdit.height());
    slider.resize(width() / 2, slider.height());
    // Tracking makes valueChanged fire during a drag, which slider_Moved uses to preview the value
    // as text before the timer writes it.
    slider.setTracking(true);
    connect(&lineEdit, &QLineEdit::editingFinished, this, &LineEditWithSlider::lineEdit_EditingFinished);
    connect(&slider, &QSlider::sliderPressed, this, &LineEditWithSlider::slider_Pressed);
    connect(&slider, &QSlider::sliderReleased, this, &LineEditWithSlider::slider_Released);
    connect(&slider, &QSlider::valueChanged, this, &LineEditWithSlider::slider_Moved);
}

bool LineEditWithSlider::isFloat() const { return node != nullptr && node->getNodeType() == OC_NODE_TYPE_FLOAT; }

void LineEditWithSlider::setValue(GenAPINodeItem* item)
{
    node = item;
    // A null item or a node that is neither integer nor float leaves node null and both widgets
    // disabled. Every later call then returns early or passes values through unchanged.
    if (item == nullptr ||
        (item->getNodeType() != OC_NODE_TYPE_INTEGER && item->getNodeType() != OC_NODE_TYPE_FLOAT)) {
        node = nullptr;
        lineEdit.clear();
        lineEdit.setToolTip(QString());
        lineEdit.setEnabled(false);
        slider.setValue(slider.minimum());
        slider.setEnabled(false);
        return;
    }
    // A drag still marked from the previous node would let slider_Moved overwrite the new node's
    // text.
    dragging = false;
    // Starting from a default scale keeps the other numeric type's bounds of a previous node out
    // of the mapping.
    map = SliderScale();
    map.isFloat = isFloat();
    map.logarithmic = item->getRepresentation() == OC_NODE_REPRESENTATION_LOGARITHMIC;
    if (map.isFloat) {
        map.minFloat = item->getMinFloat();
        map.maxFloat = item->getMaxFloat();
        map.hasIncFloat = item->getHasIncFloat();
        map.incFloat = item->getIncFloat();
    } else {
        map.minInt = item->getMinInt();
        map.maxInt = item->getMaxInt();
        map.incInt = item->getIncInt();
    }
    const int64_t valInt = map.isFloat ? 0 : item->getValInt(false);
    const double valFloat = map.isFloat ? item->getValFloat(false) : 0;
    map.setUp();

    // The slider's signals would write while it is being set up.
    const QSignalBlocker block(&slider);
    slider.setRange(map.sliderMin, map.sliderMax);
    lineEdit.setText(item->getNodeValue(false, false));
    // A fixed range gets no slider position from the value, as setUp has already made the minimum
    // and maximum one position.
    if (map.fixed) {
        lineEdit.setEnabled(false);
        lineEdit.setToolTip(QStringLiteral("This value is fixed value."));
    } else {
        lineEdit.setEnabled(true);
        lineEdit.setToolTip(QString());
        slider.setValue(map.isFloat ? map.position(valFloat) : map.position(valInt));
    }
    // A range the slider cannot represent leaves only the line edit. A fixed range keeps the
    // slider, which holds the one value there is.
    slider.setEnabled(map.usable);
}

int LineEditWithSlider::calcSliderVal(int64_t v) const { return node == nullptr ? 0 : map.position(v); }

int LineEditWithSlider::calcSliderVal(double v) const { return node == nullptr ? 0 : map.position(v); }

int64_t LineEditWithSlider::convSliderValToInt(int p) const { return node == nullptr ? 0 : map.toInt(p); }

double LineEditWithSlider::convSliderValToFloat(int p) const { return node == nullptr ? 0 : map.toFloat(p); }

int64_t LineEditWithSlider::getValidNodeValue(int64_t v) const
{
    // With no node the value is returned as given. Otherwise it is clamped and snapped, e.g. min
    // 0, inc 4: 6 becomes 8.
    return node == nullptr ? v : SliderScale::ValidInt(v, map.minInt, map.maxInt, map.incInt);
}

double LineEditWithSlider::getValidNodeValue(double v) const
{
    return node == nullptr ? v : SliderScale::ValidFloat(v, map.minFloat, map.maxFloat, map.hasIncFloat, map.incFloat);
}

void LineEditWithSlider::placeSlider()
{
    const QSignalBlocker block(&slider);
    // The blocker keeps this placement from reaching slider_Moved through valueChanged.
    slider.setValue(isFloat() ? calcSliderVal(node->getValFloat(false)) : calcSliderVal(node->getValInt(false)));
}

void LineEditWithSlider::getValue()
{
    if (node == nullptr)
        return;
    // Focus decides the source: without slider focus the typed text is written, otherwise the
    // slider position, converted and snapped by the scale.
    if (!slider.hasFocus()) {
        node->setNodeValue(lineEdit.text());
        placeSlider();
    } else if (isFloat()) {
        node->setNodeValue(convSliderValToFloat(slider.value()));
    } else {
        node->setNodeValue(convSliderValToInt(slider.value()));
    }
    lineEdit.setText(node->getNodeValue(true, false));
}

void LineEditWithSlider::lineEdit_EditingFinished()
{
    if (node == nullptr)
        return;
    node->setNodeValue(lineEdit.text());
    placeSlider();
    lineEdit.setText(node->getNodeValue(true, false));
}

void LineEditWithSlider::slider_Pressed()
{
    dragging = true;
    // A drag writes at most every 50 ms through timerEvent, not on each move.
    timerId = startTimer(50, Qt::CoarseTimer);
}

void LineEditWithSlider::slider_Released()
{
    dragging = false;
    // startTimer returns 0 when it fails, so only a started timer is killed.
    if (timerId != 0)
        killTimer(timerId);
    timerId = 0;
}

void LineEditWithSlider::slider_Moved(int)
{
    if (!dragging || node == nullptr)
        return;
    lineEdit.setText(isFloat() ? node->getValueStr(convSliderValToFloat(slider.value()))
                               : node->getValueStr(convSliderValToInt(slider.value())));
}

void LineEditWithSlider::getSliderValue()
{
    // Holding the slider still during a drag sends no further writes. The first tick writes unless
    // the slider happens to sit at -1.
    if (slider.value() == lastSliderValue)
        return;
    lastSliderValue = slider.value();
    getValue();
}

void LineEditWithSlider::timerEvent(QTimerEvent* event)
{
    // Only the drag timer of this widget triggers a write.
    if (event->timerId() == timerId)
        getSliderValue();
}
