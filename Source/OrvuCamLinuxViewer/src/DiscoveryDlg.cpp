/*
 * Lists the connected cameras in a tree, one row per camera with manufacturer, model, serial
 * number and user-defined name, plus a hidden column that holds the camera's enumeration index.
 * The list is built once shortly after the dialog appears, and again on each refresh click. Open
 * accepts the dialog only while a row is selected. Each selection change stores that row's index,
 * which chosenIndex then returns.
 */
#include "DiscoveryDlg.h"

#include <QTimerEvent>
#include <QTreeWidgetItem>

#include "FixedText.h"
#include "ui_discoverydlg.h"

DiscoveryDlg::DiscoveryDlg(QWidget* parent) : QDialog(parent), ui(new Ui::DiscoveryDlg)
{
    ui->setupUi(this);
    ui->discoveryWidget->setColumnWidth(0, 140);
    ui->discoveryWidget->setColumnWidth(1, 140);
    ui->discoveryWidget->setColumnWidth(2, 80);
    // Column 4 holds the index passed to Cam_GetInformation, and get_current_device reads it back,
    // so the column is hidden rather than removed.
    ui->discoveryWidget->setColumnHidden(4, true);
    connect(ui->PushButtonUpateCameraList, &QPushButton::clicked, this, &DiscoveryDlg::discovery_camera);
    connect(ui->openButton, &QPushButton::clicked, this, &DiscoveryDlg::open_camera);
    connect(ui->cancelButton, &QPushButton::clicked, this, &DiscoveryDlg::reject);
}

DiscoveryDlg::~DiscoveryDlg()
{
    delete ui;
}

void DiscoveryDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ui->PushButtonUpateCameraList->setEnabled(false);
    // The first enumeration runs from a 100 ms timer, so it starts from the event loop after the
    // dialog is shown rather than inside showEvent; refresh stays disabled until then.
    m_timerId = startTimer(100, Qt::CoarseTimer);
}

void DiscoveryDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId)
        return;
    // The timer is killed on its first firing, so it acts once per show.
    killTimer(m_timerId);
    m_timerId = 0;
    discovery_camera();
    ui->PushButtonUpateCameraList->setEnabled(true);
}

void DiscoveryDlg::discovery_camera()
{
    ui->PushButtonUpateCameraList->setEnabled(false);
    ui->openButton->setEnabled(false);
    ui->discoveryWidget->clear();

    // Every exit re-enables refresh, but Open comes back only when at least one camera was listed;
    // a failed information read stops the loop and keeps the rows already added.
    uint32_t count = 0;
    Orvu::CAM_API_STATUS status = Orvu::Sys_GetNumOfCameras(&count);
    if (status != Orvu::CAM_API_STS_SUCCESS) {
        emit setError(status, "Sys_GetNumOfCameras()");
        ui->PushButtonUpateCameraList->setEnabled(true);
        return;
    }
    if (count == 0) {
        ui->PushButtonUpateCameraList->setEnabled(true);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        Orvu::CAM_INFO info = {};
        status = Orvu::Cam_GetInformation(0, i, &info);
        if (status != Orvu::CAM_API_STS_SUCCESS) {
            emit setError(status, "Cam_GetInformation()");
            ui->PushButtonUpateCameraList->setEnabled(true);
            return;
        }
        auto* item = new QTreeWidgetItem(ui->discoveryWidget);
        item->setText(0, FixedLatin1(info.szManufacturer));
        item->setText(1, FixedLatin1(info.szModelName));
        item->setText(2, FixedLatin1(info.szSerialNumber));
        item->setText(3, FixedLatin1(info.szUserDefinedName));
        item->setText(4, QString::number(i));
        if (i == 0)
            ui->discoveryWidget->setCurrentItem(item);
    }
    ui->openButton->setEnabled(true);
    // Open was disabled while the list was built, so focus and the default went elsewhere (to
    // Cancel); Enter opens the selected camera.
    ui->openButton->setDefault(true);
    ui->openButton->setFocus();
    ui->PushButtonUpateCameraList->setEnabled(true);
}

void DiscoveryDlg::open_camera()
{
    if (!ui->discoveryWidget->selectedItems().isEmpty())
        done(QDialog::Accepted);
}

void DiscoveryDlg::reject()
{
    QDialog::reject();
}

bool DiscoveryDlg::get_current_device(uint32_t* cur_device)
{
    const QList<QTreeWidgetItem*> selected = ui->discoveryWidget->selectedItems();
    if (selected.isEmpty())
        return false;
    *cur_device = selected.first()->text(4).toUInt();
    return true;
}

void DiscoveryDlg::on_discoveryWidget_itemSelectionChanged()
{
    uint32_t index = 0;
    // setupUi connects this slot by its name; an empty selection leaves the previous index in
    // place.
    if (get_current_device(&index))
        m_chosenIndex = index;
}
