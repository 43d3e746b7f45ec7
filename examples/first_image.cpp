// Opens the first camera, reads two of its features, takes one image and, when a file name is
// given, saves it as a BMP file:
//
//   g++ -std=c++17 first_image.cpp -I/opt/OrvuCamSDK/include -L/opt/OrvuCamSDK/lib
//       -lOrvuCamApi_64 -lOrvuCamUtl_64 -Wl,-rpath,/opt/OrvuCamSDK/lib -o first_image
//   ./first_image picture.bmp
#include <OrvuCamApi.h>
#include <OrvuCamUtl.h>

#include <cstdio>
#include <vector>

using namespace Orvu;

namespace {

bool Check(CAM_API_STATUS status, const char* call)
{
    if (status != CAM_API_STS_SUCCESS)
        std::fprintf(stderr, "%s failed: 0x%X\n", call, static_cast<unsigned>(status));
    return status == CAM_API_STS_SUCCESS;
}

// Everything between the open and the close of the camera.
int TakeImage(CAM_HANDLE hCam, const char* fileName)
{
    uint32_t width = 0, height = 0;
    double exposureUs = 0;
    if (!Check(GetCamWidth(hCam, &width), "GetCamWidth") || !Check(GetCamHeight(hCam, &height), "GetCamHeight") ||
        !Check(GetCamExposureTime(hCam, &exposureUs), "GetCamExposureTime"))
        return 1;
    std::printf("camera: %u x %u pixels, exposure %.0f us\n", width, height, exposureUs);

    // Simple mode: the library keeps a ring of images and sets the signal for each new one.
    CAM_SIGNAL_HANDLE hImage = 0;
    CAM_STRM_HANDLE hStrm = 0;
    uint32_t payloadSize = 0;
    if (!Check(Sys_CreateSignal(&hImage), "Sys_CreateSignal"))
        return 1;
    int result = 1;
    if (Check(Strm_OpenSimple(hCam, &hStrm, &payloadSize, hImage, 0, 0), "Strm_OpenSimple")) {
        std::vector<uint8_t> image(payloadSize);
        _CAM_IMAGE_INFO info = {};
        uint32_t size = payloadSize;
        if (Check(Strm_Start(hStrm, 0), "Strm_Start") && Check(Sys_WaitForSignal(hImage, 5000), "Sys_WaitForSignal") &&
            Check(Strm_ReadCurrentImage(hStrm, image.data(), &size, &info), "Strm_ReadCurrentImage")) {
            std::printf("image: block %llu, %u x %u pixels, pixel format 0x%08X, %u bytes\n",
                        static_cast<unsigned long long>(info.ullBlockId), info.uiSizeX, info.uiSizeY,
                        info.uiPixelFormat, size);
            result = 0;
            if (fileName) {
                // Any camera format to 32-bit BGRA, then to a BMP file.
                std::vector<uint8_t> bgra(size_t(info.uiSizeX) * info.uiSizeY * 4);
                if (!Check(ConvImage(CONV_DST_BGRA, static_cast<CAM_PIXEL_FORMAT>(info.uiPixelFormat), true, bgra.data(), image.data(), info.uiSizeX,
                                     info.uiSizeY),
                           "ConvImage") ||
                    !Check(SaveBmpARGB(bgra.data(), info.uiSizeX, info.uiSizeY, fileName), "SaveBmpARGB"))
                    result = 1;
                else
                    std::printf("saved %s\n", fileName);
            }
        }
        Strm_Stop(hStrm);
        Strm_Close(hStrm);
    }
    Sys_CloseSignal(hImage);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    // Loads the lower libraries from $ORVUCAMSDK/lib (/opt/OrvuCamSDK/lib when unset).
    if (!Check(Sys_Initialize(0xFFFF), "Sys_Initialize") || !Check(PrepareLUT(), "PrepareLUT"))
        return 1;
    int result = 1;
    uint32_t cameras = 0;
    CAM_HANDLE hCam = 0;
    if (!Check(Sys_GetNumOfCameras(&cameras), "Sys_GetNumOfCameras")) {
    } else if (cameras == 0) {
        std::fprintf(stderr, "no camera found\n");
    } else if (Check(Cam_Open(0, &hCam, 0, true, nullptr, 0), "Cam_Open")) {
        result = TakeImage(hCam, argc > 1 ? argv[1] : nullptr);
        Cam_Close(hCam);
    }
    Sys_Terminate();
    return result;
}
