// User sets: load, save, and save as the set the camera loads at power-up. Each command is
// waited for until the camera reports it done; one it never reports done is a time-out, so a
// save that did not finish never looks saved.
#include <cstdio>
#include <thread>

#include "FeatureShapes.h"

namespace Orvu {

namespace {

enum class UserSetOperation { Load = 1, Save = 2, SaveAsDefault = 3 };

constexpr uint32_t kLastUserSet = 15;
constexpr std::chrono::milliseconds kLoadDeadline{2000};
constexpr std::chrono::milliseconds kSaveDeadline{5000};  // flash writes are slow
constexpr int kDoneRounds = 50;
constexpr std::chrono::milliseconds kDoneRoundSleep{10};

enum class Completion { Done, NotDone, Unknown };

// Up to 50 rounds of 10 ms for "UserSetDone" to read true. Unknown when the camera never
// answered the read (it may not have the node); that is not held against the operation.
Completion CheckUserSetComplete(CAM_HANDLE hCam)
{
    Completion result = Completion::Unknown;
    for (int round = 0; round < kDoneRounds; ++round) {
        std::this_thread::sleep_for(kDoneRoundSleep);
        bool done = false;
        if (GetGenBoolValue(hCam, "UserSetDone", done) != CAM_API_STS_SUCCESS)
            continue;
        if (done)
            return Completion::Done;
        result = Completion::NotDone;
    }
    return result;
}

// The command's status, then the wait for "UserSetDone": a successful command whose set
// never reports done is a time-out.
CAM_API_STATUS Finish(CAM_HANDLE hCam, CAM_API_STATUS commandStatus)
{
    const Completion done = CheckUserSetComplete(hCam);
    return commandStatus == CAM_API_STS_SUCCESS && done == Completion::NotDone ? CAM_API_STS_TIMEOUT : commandStatus;
}

// A load or save that failed ends the sequence with its status at once; the wait for
// "UserSetDone" follows only a command the camera took.
CAM_API_STATUS RunAndFinish(CAM_HANDLE hCam, const char* command, std::chrono::milliseconds deadline)
{
    const CAM_API_STATUS status = ExecuteGenCommand(hCam, command, deadline);
    return status != CAM_API_STS_SUCCESS ? status : Finish(hCam, status);
}

// The factory set as the power-up set: user set 1 loaded, "Default" made the power-up set
// and saved, then the factory set loaded.
CAM_API_STATUS FactorySetAsDefault(CAM_HANDLE hCam)
{
    CAM_API_STATUS status;
    if ((status = SetGenEnumStrValue(hCam, "UserSetSelector", "UserSet1")) != CAM_API_STS_SUCCESS ||
        (status = RunAndFinish(hCam, "UserSetLoad", kLoadDeadline)) != CAM_API_STS_SUCCESS ||
        (status = SetGenEnumStrValue(hCam, "UserSetDefault", "Default")) != CAM_API_STS_SUCCESS ||
        (status = RunAndFinish(hCam, "UserSetSave", kSaveDeadline)) != CAM_API_STS_SUCCESS ||
        (status = SetGenEnumStrValue(hCam, "UserSetSelector", "Default")) != CAM_API_STS_SUCCESS)
        return status;
    return Finish(hCam, ExecuteGenCommand(hCam, "UserSetLoad", kLoadDeadline));
}

// The selected set and its command form a selector-then-command pair: the camera's selector
// lock keeps another thread's selector write out of it.
CAM_API_STATUS ExecuteCamUserSet(CAM_HANDLE hCam, uint32_t selector, UserSetOperation operation)
{
    if (selector > kLastUserSet)
        return CAM_API_STS_INVALID_PARAMETER;
    SelectorLock lock(hCam);
    if (selector == 0 && operation == UserSetOperation::SaveAsDefault)
        return FactorySetAsDefault(hCam);
    char entry[kGenEntryNameSize] = "Default";
    if (selector != 0)
        snprintf(entry, sizeof entry, "UserSet%u", selector);
    CAM_API_STATUS status = SetGenEnumStrValue(hCam, "UserSetSelector", entry);
    if (status != CAM_API_STS_SUCCESS)
        return status;
    switch (operation) {
    case UserSetOperation::Load:
        status = ExecuteGenCommand(hCam, "UserSetLoad", kLoadDeadline);
        break;
    case UserSetOperation::Save:
        status = ExecuteGenCommand(hCam, "UserSetSave", kSaveDeadline);
        break;
    case UserSetOperation::SaveAsDefault:
        status = SetGenEnumStrValue(hCam, "UserSetDefault", entry);
        if (status == CAM_API_STS_SUCCESS)
            status = ExecuteGenCommand(hCam, "UserSetSave", kSaveDeadline);
        break;
    }
    // Also after a failed command: a save whose acknowledge came too late may still be
    // writing the set, and the caller's next access would meet a busy camera.
    return Finish(hCam, status);
}

}  // namespace

extern "C" {

CAM_API_STATUS ExecuteCamUserSetLoad(CAM_HANDLE hCam, CAM_USER_SET_SELECTOR_TYPE eSelector)
{
    return FeatureSet("ExecuteCamUserSetLoad", hCam, {{"eSelector", eSelector}}, [&](const FeatureCam& cam) {
        return ExecuteCamUserSet(cam.h, eSelector, UserSetOperation::Load);
    });
}

CAM_API_STATUS ExecuteCamUserSetSave(CAM_HANDLE hCam, CAM_USER_SET_SELECTOR_TYPE eSelector)
{
    return FeatureSet("ExecuteCamUserSetSave", hCam, {{"eSelector", eSelector}}, [&](const FeatureCam& cam) {
        return ExecuteCamUserSet(cam.h, eSelector, UserSetOperation::Save);
    });
}

CAM_API_STATUS ExecuteCamUserSetSaveAndSetDefault(CAM_HANDLE hCam, CAM_USER_SET_SELECTOR_TYPE eSelector)
{
    return FeatureSet("ExecuteCamUserSetSaveAndSetDefault", hCam, {{"eSelector", eSelector}},
                      [&](const FeatureCam& cam) {
                          return ExecuteCamUserSet(cam.h, eSelector, UserSetOperation::SaveAsDefault);
                      });
}

}  // extern "C"

}  // namespace Orvu
