/* A C program on the installed SDK: both public headers compile as C, and the C names link
 * and run. Prints one line that install_check.sh looks for. */
#include <stdio.h>

#include <OrvuCamApi.h>
#include <OrvuCamUtl.h>

/* Evaluates the call once. On any status other than success, it prints the call's source text and
   the status in hex to stderr and makes main return 1. The do/while(0) makes the macro one
   statement. */
#define CHECK(call)                                                                   \
    do {                                                                              \
        CAM_API_STATUS status_ = (call);                                              \
        if (status_ != CAM_API_STS_SUCCESS) {                                         \
            fprintf(stderr, "%s: 0x%X\n", #call, (unsigned)status_);                  \
            return 1;                                                                 \
        }                                                                             \
    } while (0)

int main(void)
{
    uint32_t cameras = 0;
    CAM_HANDLE hCam = 0;
    CAM_NODE_HANDLE hWidth = 0;
    uint32_t width = 0;
    int64_t nodeWidth = 0;
    CAM_SIGNAL_HANDLE hSignal = 0;
    /* Left unchecked: a zero-timeout wait on a signal nobody set is not expected to succeed, so
       its status is printed instead. */
    CAM_API_STATUS wait;

    CHECK(Sys_Initialize(CAM_INIT_ALL));
    CHECK(Sys_GetNumOfCameras(&cameras));
    CHECK(Cam_Open(0, &hCam, 0, true, NULL, 0));
    CHECK(GetCamWidth(hCam, &width));
    CHECK(Nd_GetNode(hCam, "Width", &hWidth));
    CHECK(Nd_GetIntValue(hCam, hWidth, &nodeWidth, false, false));
    CHECK(Sys_CreateSignal(&hSignal));
    wait = Sys_WaitForSignal(hSignal, 0);
    CHECK(Sys_CloseSignal(hSignal));
    CHECK(Cam_Close(hCam));
    CHECK(Sys_Terminate());
    /* The last argument waits on the handle already closed above, so the line also shows the
       status an unknown signal handle yields. */
    printf("c: width %u (node %lld), Mono8 %u bits, empty wait 0x%X, unknown signal 0x%X\n", (unsigned)width,
           (long long)nodeWidth, (unsigned)BitPerPixel(Mono8), (unsigned)wait,
           (unsigned)Sys_WaitForSignal(hSignal, 0));
    return 0;
}
