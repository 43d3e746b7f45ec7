#pragma once
// A Port node: the register space that register nodes read and write. The main port is
// connected to the caller's IPort; event and chunk ports read from data attached to them.
#include <vector>

#include "GenApi/IPort.h"
#include "Node.h"
#include "RegisterIndex.h"

namespace GenApi {

class RegisterAccess;

class PortNode : public Node, public virtual IPort {
public:
    PortNode(NodeMap& map, pugi::xml_node xml, std::string name) : Node(map, xml, std::move(name)) {}

    void Connect(IPort* port) { m_port = port; }
    bool IsConnected() const { return m_port || m_attached; }
    bool IsChunkPort() const { return m_isChunk; }
    bool IsDevicePort() const { return m_port != nullptr; }
    void AddRegister(RegisterAccess* r)
    {
        m_registers.push_back(r);
        m_index.Clear();
    }
    // A register whose place follows other nodes caches its bytes now.
    void NoteCached(RegisterAccess* r) { m_index.NoteCached(r); }

    // Event and chunk data: the port reads from these bytes until the next attach.
    void AttachData(const uint8_t* data, size_t size);

    void ReadRegister(uint8_t* buffer, int64_t address, int64_t length);
    // Writes, then tells the other registers that meet the range, as NoteWritten does; the
    // writer tells its own node.
    void WriteRegister(const uint8_t* buffer, int64_t address, int64_t length, const RegisterAccess* writer);
    // The range was written (past this port, unless by `writer`): the registers that meet it,
    // but the writer, drop their caches and change, as if written through the map.
    void NoteWritten(int64_t address, int64_t length, const RegisterAccess* writer = nullptr);

    EAccessMode OwnAccessMode() override { return IsConnected() ? RW : NA; }
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIPort; }
    void Read(void* pBuffer, int64_t Address, int64_t Length) override;
    void Write(const void* pBuffer, int64_t Address, int64_t Length) override;
    EAccessMode GetAccessMode() const override { return Node::GetAccessMode(); }

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;

private:
    IPort* m_port = nullptr;
    bool m_attached = false;
    bool m_isChunk = false;
    std::vector<uint8_t> m_data;
    std::vector<RegisterAccess*> m_registers;
    RegisterIndex m_index;  // built at the first write
    std::vector<RegisterAccess*> m_hits;  // the registers a write meets, kept for the next one
};

} // namespace GenApi
