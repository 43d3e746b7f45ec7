// The feature browser of an open camera (right dock of the main window).
#pragma once

#include <QWidget>

#include "OrvuCamApi.h"

class FeatureView : public QWidget {
    Q_OBJECT
public:
    explicit FeatureView(QWidget* parent = nullptr) : QWidget(parent) {}
    bool SetCam(Orvu::CAM_HANDLE hCam) { m_cam = hCam; return true; }
    void updateAllFeatures(bool /*force*/) {}
    void closeEditOperation() {}

signals:
    void checkSoftwareTriggerMode();
    void OpeLogAppended(QString text);

private:
    Orvu::CAM_HANDLE m_cam = 0;
};
