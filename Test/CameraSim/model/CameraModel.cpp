#include "CameraModel.h"

namespace camsim {

struct CameraModel::Impl {
    CameraConfig config;
    std::string xml;
};

CameraModel::CameraModel(const CameraConfig& config) : impl_(std::make_unique<Impl>()) {
    impl_->config = config;
}

CameraModel::~CameraModel() = default;

const CameraConfig& CameraModel::config() const { return impl_->config; }

uint16_t CameraModel::readMem(uint64_t, uint8_t*, uint32_t) { return kGenCpInvalidAddress; }

uint16_t CameraModel::writeMem(uint64_t, const uint8_t*, uint32_t) { return kGenCpInvalidAddress; }

uint32_t CameraModel::busyMillisecondsForWrite(uint64_t, const uint8_t*, uint32_t) const { return 0; }

const std::string& CameraModel::descriptionXml() const { return impl_->xml; }

FrameLayout CameraModel::layout() const { return {}; }

bool CameraModel::takeDueFrame(uint64_t, uint64_t* waitNs) {
    if (waitNs) *waitNs = 1000000;
    return false;
}

void CameraModel::renderFrame(uint64_t, const FrameLayout&, uint8_t*) {}

std::vector<CameraEvent> CameraModel::takeEvents() { return {}; }

void CameraModel::lineEdge(uint32_t, bool) {}

uint64_t CameraModel::stampedBlockId(const uint8_t* payload, size_t length) {
    uint64_t id = 0;
    for (size_t i = 0; i < length && i < 8; ++i) id |= uint64_t(payload[i]) << (8 * i);
    return id;
}

}  // namespace camsim
