// The host's own commands: the debug log, whole-file read and write, the credential store.
#include "host/args.h"
#include "host/dispatcher.h"
#include "host/file_commands.h"
#include "host/json_body.h"
#include "host/keychain.h"
#include "platform/secret_store.h"

namespace velmora {
namespace {

Answer answer_status(const Status& status) {
  return status ? success_null() : failure(status.error());
}

Answer debug_log_command(const CommandArgs& args, const DeniedPlaces& denied) {
  auto folder = read_text_arg(args, "debug_log", "folder");
  if (!folder) return failure(folder.error());
  auto line = read_text_arg(args, "debug_log", "line");
  if (!line) return failure(line.error());
  return answer_status(append_debug_line(*folder, *line, denied));
}

Answer read_bytes_command(const CommandArgs& args, const DeniedPlaces& denied) {
  auto path = read_text_arg(args, "read_bytes", "path");
  if (!path) return failure(path.error());
  auto text = read_whole_file_answer(*path, denied);
  if (!text) return failure(text.error());
  return success_byte_array(std::move(*text));
}

// The body's reader put the byte array straight into bytes.
Answer write_bytes_command(CommandArgs& args, const DeniedPlaces& denied) {
  auto path = read_text_arg(args, "write_bytes", "path");
  if (!path) return failure(path.error());
  auto bytes = take_byte_array_arg(args, "write_bytes", kByteArrayKey);
  if (!bytes) return failure(bytes.error());
  return answer_status(write_whole_file(*path, *bytes, denied));
}

Answer keychain_set_command(const CommandArgs& args) {
  auto account = read_text_arg(args, "keychain_set", "account");
  if (!account) return failure(account.error());
  auto secret = read_text_arg(args, "keychain_set", "secret");
  if (!secret) return failure(secret.error());
  WipeOnExit wipe(*secret);
  return answer_status(keychain_set(*account, *secret));
}

Answer keychain_get_command(const CommandArgs& args) {
  auto account = read_text_arg(args, "keychain_get", "account");
  if (!account) return failure(account.error());
  auto answer = keychain_get_answer(*account);
  if (!answer) return failure(answer.error());
  return success_json(std::move(*answer));
}

Answer keychain_delete_command(const CommandArgs& args) {
  auto account = read_text_arg(args, "keychain_delete", "account");
  if (!account) return failure(account.error());
  return answer_status(keychain_delete(*account));
}

}  // namespace

void register_host_commands(CommandTable& table, const DeniedPlaces& denied) {
  table.add_sync("debug_log", [denied](CommandArgs& args) { return debug_log_command(args, denied); });
  // A whole file's time grows with its size: off the window's thread, as the file service's reads.
  table.add_on_worker("read_bytes", [denied](CommandArgs& args) { return read_bytes_command(args, denied); });
  table.add_on_worker("write_bytes", [denied](CommandArgs& args) { return write_bytes_command(args, denied); });
  table.add_sync("keychain_set", keychain_set_command);
  table.add_sync("keychain_get", keychain_get_command);
  table.add_sync("keychain_delete", keychain_delete_command);
}

}  // namespace velmora
