// The modal "Select a Camera" dialog: lists the connected cameras and tells the main window
// the 0-based index of the chosen one.
#pragma once

#include <QDialog>

#include <cstdint>

#include "OrvuCamApi.h"

namespace Ui {
class DiscoveryDlg;
}

class DiscoveryDlg : public QDialog {
    Q_OBJECT
public:
    explicit DiscoveryDlg(QWidget* parent);
    ~DiscoveryDlg() override;

    uint32_t chosenIndex() const { return m_chosenIndex; }

signals:
    void setError(Orvu::CAM_API_STATUS status, QString title_str);

public slots:
    void discovery_camera();
    void open_camera();
    void reject() override;
    bool get_current_device(uint32_t* cur_device);
    void on_discoveryWidget_itemSelectionChanged();

protected:
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Ui::DiscoveryDlg* ui;
    int m_timerId = 0;
    uint32_t m_chosenIndex = 0;
};
