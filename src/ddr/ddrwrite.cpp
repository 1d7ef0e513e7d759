#include "ddr/ddrwrite.h"

#include <algorithm>
#include <string_view>

#include "platform/cursor.h"

namespace {

// Opens the target and writes `block` at its offset.
void WriteBlock(TargetWrite& target, const unsigned char (&block)[DDR_BLOCK_SIZE],
                platform::TargetKinds kinds) {
    platform::TargetFile file;
    if (!file.Open(target.name, kinds)) {
        target.state = file.OpenRefusedKind() ? TargetWrite::State::refused
                                              : TargetWrite::State::couldNotOpen;
        target.cause = file.OpenErrorText();
        return;
    }
    target.failure =
        file.WriteBlockAndClose(static_cast<std::uint64_t>(target.offset), block, sizeof block);
    target.state =
        target.failure ? TargetWrite::State::writeFailed : TargetWrite::State::written;
}

}  // namespace

std::array<DdrTarget, 2> DdrTargets(std::string first, std::string second) {
    return {DdrTarget{std::move(first), TARGET1_BLOCK_OFFSET},
            DdrTarget{std::move(second), TARGET2_BLOCK_OFFSET}};
}

bool WriteReport::NoneNamed() const {
    return std::all_of(targets.begin(), targets.end(), [](const TargetWrite& target) {
        return target.state == TargetWrite::State::notNamed;
    });
}

bool WriteReport::AllWritten() const {
    return !NoneNamed() &&
           std::all_of(targets.begin(), targets.end(), [](const TargetWrite& target) {
               return target.state == TargetWrite::State::written ||
                      target.state == TargetWrite::State::notNamed;
           });
}

bool WriteReport::WriteFailed() const {
    return std::any_of(targets.begin(), targets.end(), [](const TargetWrite& target) {
        return target.state == TargetWrite::State::writeFailed;
    });
}

const char* TargetOutcome(const TargetWrite& target) {
    switch (target.state) {
        case TargetWrite::State::written:
            return "written";
        case TargetWrite::State::notTried:
            return "not written (the write stopped before it)";
        case TargetWrite::State::notNamed:
        case TargetWrite::State::couldNotOpen:
        case TargetWrite::State::refused:
        case TargetWrite::State::writeFailed:
            break;
    }
    return "not written";
}

std::string CouldNotOpenLine(const std::string& name, const std::string& cause) {
    const std::string_view text = kCouldNotOpenText;  // its line break left out
    return std::string(text.substr(0, text.size() - 1)) + " (" + name + ": " + cause + ")";
}

WriteReport WriteDdrConfig(const DdrTable& table, int index, std::span<const DdrTarget> targets,
                           platform::TargetKinds kinds) {
    const platform::BusyCursor busy;
    unsigned char block[DDR_BLOCK_SIZE];
    EncodeRegisterBlock(table[index], block);
    WriteReport report;
    bool stopped = false;
    for (const DdrTarget& given : targets) {
        TargetWrite& target = report.targets.emplace_back();
        target.name = given.name;
        target.offset = given.offset;
        if (target.name.empty()) {
            continue;
        }
        if (stopped) {
            target.state = TargetWrite::State::notTried;
            continue;
        }
        WriteBlock(target, block, kinds);
        stopped = target.state == TargetWrite::State::writeFailed;
    }
    return report;
}
