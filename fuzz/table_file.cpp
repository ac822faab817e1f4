// ZEP_BJ.DAT, the table record every node reads and changes: read by a node
// whose number the input gives, the seats looked at as the table's code
// looks at them, the players listed, and the node's seat given up. A
// record decodes only from its exact size and encodes back byte for byte.
#include "fuzz_support.h"
#include "table/chat.h"
#include "table/table_record.h"
#include "table/turns.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterGameFolder();
  fuzz::Input input(data, size);
  const int my_node = input.Byte();
  const std::string bytes = input.Rest();
  fuzz::ClearGameFolder();
  fuzz::WriteFile("ZEP_BJ.DAT", bytes);
  doorkit::UseMemoryLink(doorkit::Emulation::kAnsi);

  TableRecord decoded;
  if (DecodeTable(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &decoded)) {
    FUZZ_CHECK(bytes.size() == TableFileSize(decoded.node_count));
    const std::vector<uint8_t> again = EncodeTable(decoded);
    FUZZ_CHECK(std::string(again.begin(), again.end()) == bytes);
  }

  table_node = TableNode{};
  table_node.my_node = my_node;
  table_node.my_seat_value = 7;
  OpenTableFile();
  ReadTable();
  FUZZ_CHECK(table_node.players_seated >= 0 && table_node.players_seated <= 255);
  const int first = FirstSeat();
  FUZZ_CHECK(first == 0 || table_node.table.Seated(first));
  IsLastSeat();
  ListPlayers();
  LeaveSeat();
  CloseTableFile();
  doorkit::TakeOutput();
  return 0;
}
