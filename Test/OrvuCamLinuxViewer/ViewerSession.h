// One viewer test process: a temporary SDK folder and HOME (TestSdk), the simulated cameras of
// the test's choice, and the real main window driven through its entries and dialogs.
#pragma once

#include <QAction>
#include <QImage>
#include <QString>

#include <dlfcn.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MainWindow.h"
#include "TestSdk.h"

class ViewerSession {
public:
    // simConfig: the simulator's camera configuration (written into the SDK folder).
    explicit ViewerSession(const std::string& simConfig);
    ~ViewerSession();

    MainWindow& window() { return *m_window; }
    QAction* action(const char* name) const;
    QString logText() const;
    // Triggers an entry and runs `drive` against the modal widget it opens until `drive` answers
    // true; false when that did not happen within the deadline.
    bool triggerWithModal(const char* actionName, const std::function<bool(QWidget*)>& drive);
    // Opens the camera of this row of the selection dialog.
    bool openCamera(int row = 0);
    // Waits for a picture whose block id is newer than `after`; its block id, or -1.
    long long waitForPicture(long long after = -1, double seconds = 20.0);
    // The block id of the picture that the main window keeps, or -1 when it keeps none.
    long long shownBlockId() const;
    // Waits until the display thread has made `count` more passes while acquiring, then takes
    // the pictures it sent meanwhile: an attempt that was under way has been delivered.
    bool waitForDisplayPasses(uint64_t count);
    // Frames the simulated camera `index` has sent.
    uint64_t framesSent(int index = 0) const { return sim<uint64_t (*)(int)>("camsim_frames_sent")(index); }

    // The simulator's test API (camsim.h).
    template <class F>
    F sim(const char* name) const
    {
        return reinterpret_cast<F>(dlsym(m_usb, name));
    }
    const std::string& dir() const { return m_sdk.Dir(); }

private:
    TestSdk m_sdk;
    void* m_usb = nullptr;
    std::unique_ptr<MainWindow> m_window;
};

// Whether the states of these entries are all `enabled`.
bool AllEnabled(const ViewerSession& s, const std::vector<const char*>& names, bool enabled);
