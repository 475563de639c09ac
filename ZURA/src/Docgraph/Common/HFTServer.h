// The builders behind the four table services. A server builds its table
// on the first request and owns it until the service object goes.
#pragma once

#include <ZURA/HFTSlots.h>

#include <memory>
#include <mutex>

namespace Docgraph {

class HFTServer {
public:
    virtual ~HFTServer();
    HFTServer(const HFTServer&) = delete;
    HFTServer& operator=(const HFTServer&) = delete;

    // The table, built on the first call; the same address afterwards.
    HFTTable Table();

protected:
    HFTServer() = default;
    // Allocates the table and fills every slot in slot order.
    virtual HFTTable BuildTable() = 0;
    // A heap copy of a slot list.
    static HFTTable CopySlots(const HFTEntry* slots, int32_t count);

private:
    std::once_flag built_;
    HFTTable table_ = nullptr;
};

class DocgraphHFTServer final : public HFTServer {
    HFTTable BuildTable() override;
};
class PDEReadHFTServer final : public HFTServer {
    HFTTable BuildTable() override;
};
class PDEWriteHFTServer final : public HFTServer {
    HFTTable BuildTable() override;
};
class AcroFormHFTServer final : public HFTServer {
    HFTTable BuildTable() override;
};

} // namespace Docgraph
