/*
 * Keeps the store's data in Redis, so that several server processes can share it. A lobby is a
 * hash whose attribute fields start with "a:", a set of members, a place in its bucket's sorted
 * set and a key for each unique value. Steps that must check and write together are Lua scripts,
 * which Redis runs without other commands in between. Connect loads them and keeps their hashes,
 * Run calls one by its hash through Command, and ResultOf and ReadLobby turn the reply into
 * results and records. One connection is shared by all calls and opened again when it breaks.
 */
#include "Server/RedisLobbyStore.h"

#include "Engine/Core/Log.h"

#include <hiredis/hiredis.h>

#include <charconv>
#include <cstring>

namespace {
// Shared by the scripts that end a lobby: removes it, its members, its place in the bucket's order
// and the unique values it holds.
constexpr const char* DestroyFunction = R"lua(
local function destroy(id)
  local k = 'vb:lobby:' .. id
  local h = redis.call('HGETALL', k)
  local bucket = ''
  for i = 1, #h, 2 do if h[i] == 'bucket' then bucket = h[i + 1] end end
  for i = 1, #h, 2 do
    if string.sub(h[i], 1, 2) == 'a:' then
      local uk = 'vb:uniq:' .. bucket .. '\n' .. string.sub(h[i], 3) .. '\n' .. h[i + 1]
      if redis.call('GET', uk) == id then redis.call('DEL', uk) end
    end
  end
  redis.call('DEL', k, k .. ':m')
  redis.call('ZREM', 'vb:bucket:' .. bucket, id)
end
)lua";

// INCR hands each lobby its own number even when several servers create at once. The same number
// is the score in the bucket's sorted set, which is what makes a search run oldest first.
constexpr const char* CreateSource = R"lua(
local serial = redis.call('INCR', 'vb:serial')
local id = 'lobby-' .. serial
local k = 'vb:lobby:' .. id
redis.call('HSET', k, 'bucket', ARGV[1], 'owner', ARGV[2], 'max', ARGV[3], 'serial', serial)
redis.call('SADD', k .. ':m', ARGV[2])
redis.call('ZADD', 'vb:bucket:' .. ARGV[1], serial, id)
return {id, serial}
)lua";

// Takes the lobby, the owner, the number of attributes n, n key and value pairs, the number of
// unique keys m, and those keys. With n = 2 the pairs are ARGV[4] to ARGV[7], m is ARGV[8] and the
// unique keys start at ARGV[9]. All unique values are checked before the first write, because
// Redis does not undo what a script wrote before returning. Old claims are released before new
// ones are set, so an unchanged value keeps its claim.
constexpr const char* SetSource = R"lua(
local k = 'vb:lobby:' .. ARGV[1]
if redis.call('EXISTS', k) == 0 then return 'NotFound' end
if redis.call('HGET', k, 'owner') ~= ARGV[2] then return 'NotPermitted' end
local bucket = redis.call('HGET', k, 'bucket')
local n = tonumber(ARGV[3])
local attrs = {}
for i = 0, n - 1 do attrs[ARGV[4 + 2 * i]] = ARGV[5 + 2 * i] end
local m = tonumber(ARGV[4 + 2 * n])
local uniq = {}
for i = 1, m do
  local key = ARGV[4 + 2 * n + i]
  local v = attrs[key]
  if v then
    local holder = redis.call('GET', 'vb:uniq:' .. bucket .. '\n' .. key .. '\n' .. v)
    if holder and holder ~= ARGV[1] then return 'DuplicateNotAllowed' end
    uniq[#uniq + 1] = key
  end
end
for key, v in pairs(attrs) do
  local old = redis.call('HGET', k, 'a:' .. key)
  if old then
    local ok = 'vb:uniq:' .. bucket .. '\n' .. key .. '\n' .. old
    if redis.call('GET', ok) == ARGV[1] then redis.call('DEL', ok) end
  end
  redis.call('HSET', k, 'a:' .. key, v)
end
for _, key in ipairs(uniq) do
  redis.call('SET', 'vb:uniq:' .. bucket .. '\n' .. key .. '\n' .. attrs[key], ARGV[1])
end
return 'Success'
)lua";

// Walks the bucket by score until enough lobbies match. The conditions are pairs from ARGV[5] on,
// so the first key is ARGV[5] and its value ARGV[6]. An id whose hash has no max field is passed
// over. Each match returns as id, member count and the flat field list that ReadLobby takes.
constexpr const char* SearchSource = R"lua(
local out = {}
local minFree = tonumber(ARGV[2])
local most = tonumber(ARGV[3])
local n = tonumber(ARGV[4])
for _, id in ipairs(redis.call('ZRANGE', 'vb:bucket:' .. ARGV[1], 0, -1)) do
  if #out >= most then break end
  local k = 'vb:lobby:' .. id
  local h = redis.call('HGETALL', k)
  local f = {}
  for i = 1, #h, 2 do f[h[i]] = h[i + 1] end
  local count = redis.call('SCARD', k .. ':m')
  if f['max'] and tonumber(f['max']) - count >= minFree then
    local ok = true
    for i = 0, n - 1 do
      if f['a:' .. ARGV[5 + 2 * i]] ~= ARGV[6 + 2 * i] then ok = false break end
    end
    if ok then out[#out + 1] = {id, count, h} end
  end
end
return out
)lua";

// A failure returns one element, success three: the name, the member count and the lobby's fields.
// The count is taken after the SADD, so it includes the new member; an existing member skips the
// check for room.
constexpr const char* JoinSource = R"lua(
local k = 'vb:lobby:' .. ARGV[1]
if redis.call('EXISTS', k) == 0 then return {'NotFound'} end
if redis.call('SISMEMBER', k .. ':m', ARGV[2]) == 0 then
  if tonumber(redis.call('HGET', k, 'max')) - redis.call('SCARD', k .. ':m') <= 0 then
    return {'LobbyTooManyPlayers'}
  end
  redis.call('SADD', k .. ':m', ARGV[2])
end
return {'Success', redis.call('SCARD', k .. ':m'), redis.call('HGETALL', k)}
)lua";

// Calls destroy, which is defined in DestroyFunction; Connect puts that text in front of this one
// before loading it.
constexpr const char* LeaveSource = R"lua(
local k = 'vb:lobby:' .. ARGV[1]
if redis.call('EXISTS', k) == 0 then return 'NotFound' end
if redis.call('HGET', k, 'owner') == ARGV[2] then destroy(ARGV[1]) return 'Success' end
if redis.call('SREM', k .. ':m', ARGV[2]) == 0 then return 'NotFound' end
return 'Success'
)lua";

// Also needs DestroyFunction in front. The owner is checked in the same script that deletes, so
// nothing can change in between.
constexpr const char* DestroySource = R"lua(
local k = 'vb:lobby:' .. ARGV[1]
if redis.call('EXISTS', k) == 0 then return 'NotFound' end
if redis.call('HGET', k, 'owner') ~= ARGV[2] then return 'NotPermitted' end
destroy(ARGV[1])
return 'Success'
)lua";

// Deletes the key only while it still holds the given value. A separate GET and DEL from here
// could remove an endpoint that another connection registered between the two. The key comes as
// KEYS[1], unlike in the other scripts, so Run has to announce one key.
constexpr const char* DropSource = R"lua(
if redis.call('GET', KEYS[1]) == ARGV[1] then redis.call('DEL', KEYS[1]) end
return 'Success'
)lua";

std::string DeviceKey(const std::string& device) {
    return "vb:dev:" + device;
}
std::string RendezvousKey(const std::string& user, const std::string& socket) {
    return "vb:rv:" + user + "\n" + socket;
}
// Copies by the reply's length, so a value with a zero byte in it stays whole. A null reply or one
// of another type gives an empty text.
std::string Str(const redisReply* r) {
    return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS) ? std::string(r->str, r->len)
                                                                                  : std::string();
}
// Reads both forms a number arrives in: counts come as integers, hash fields as text, so "8" gives
// 8. Text that does not start with a number gives 0.
long long Int(const redisReply* r) {
    if (!r) return 0;
    if (r->type == REDIS_REPLY_INTEGER) return r->integer;
    long long v = 0;
    if (r->type == REDIS_REPLY_STRING) std::from_chars(r->str, r->str + r->len, v);
    return v;
}
} // namespace

// Frees the nested elements along with the reply, so a pointer taken from element is good only
// while its ReplyPtr lives.
void RedisLobbyStore::ReplyFree::operator()(redisReply* r) const {
    freeReplyObject(r);
}

RedisLobbyStore::RedisLobbyStore(std::string hostName, std::uint16_t portNumber)
    : host(std::move(hostName)), port(portNumber) {}

RedisLobbyStore::~RedisLobbyStore() {
    if (context) redisFree(context);
}

std::string RedisLobbyStore::Name() const {
    return fmt::format("redis {}:{}", host, port);
}

// Makes sure there is a connection with every script loaded; it costs nothing when one is already
// up. On failure context is null and shas is empty, so the next call starts from the beginning.
bool RedisLobbyStore::Connect() {
    // hiredis leaves err set once a connection has failed and the context cannot be used again, so
    // such a context is freed and replaced.
    if (context && context->err == 0) return true;
    if (context) redisFree(context);
    // Two seconds, for connecting and, through redisSetTimeout, for each later command, so a
    // silent Redis cannot hold the caller forever.
    const timeval timeout{2, 0};
    context = redisConnectWithTimeout(host.c_str(), port, timeout);
    if (!context || context->err) {
        // One warning for each outage: warned stays set until a connection succeeds, however often
        // it is tried meanwhile.
        if (!warned)
            Log::Warningf("LOBBY redis {}:{} cannot be reached: {}", host, port,
                          context ? context->errstr : "no memory");
        warned = true;
        if (context) redisFree(context);
        context = nullptr;
        return false;
    }
    redisSetTimeout(context, timeout);
    // The place in this array is the Script value, used again as the index into shas, so the order
    // must follow the enum.
    const char* sources[Count] = {CreateSource, SetSource,     SearchSource, JoinSource,
                                  LeaveSource,  DestroySource, DropSource};
    shas.clear();
    for (int i = 0; i < Count; ++i) {
        const bool needsDestroy = i == LeaveScript || i == DestroyScript;
        const std::string body = needsDestroy ? std::string(DestroyFunction) + sources[i] : sources[i];
        // %b takes a pointer and a length, which passes the script as one argument despite its
        // spaces and line breaks.
        auto* r = static_cast<redisReply*>(redisCommand(context, "SCRIPT LOAD %b", body.data(), body.size()));
        ReplyPtr reply(r);
        if (!reply || reply->type != REDIS_REPLY_STRING) {
            Log::Warningf("LOBBY redis {}:{} refused a script: {}", host, port,
                          reply && reply->type == REDIS_REPLY_ERROR ? Str(reply.get()) : "no answer");
            // Hashes loaded so far are dropped, so a half-filled list is never used.
            shas.clear();
            redisFree(context);
            context = nullptr;
            return false;
        }
        shas.push_back(Str(reply.get()));
    }
    if (warned) Log::Infof("LOBBY redis {}:{} reachable again", host, port);
    warned = false;
    return true;
}

// Returns an empty text on success, which is what main tests for.
std::string RedisLobbyStore::Open() {
    if (Connect()) return {};
    return fmt::format("cannot use redis at {}:{}", host, port);
}

// Not a mere question: when the connection is gone this tries to open it again.
bool RedisLobbyStore::Healthy() {
    return Connect();
}

// Sends one command and returns its reply, or null when it failed. There are two rounds, so a
// connection that broke since the last call is replaced and the command sent once more; an error
// reply from Redis itself is logged and not tried again.
RedisLobbyStore::ReplyPtr RedisLobbyStore::Command(const std::vector<std::string>& args) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!Connect()) return nullptr;
        std::vector<const char*> argv;
        // Lengths go along with the pointers, so keys that contain newlines or spaces reach Redis
        // unchanged. The pointers refer to args, which outlives the call.
        std::vector<std::size_t> lengths;
        for (const std::string& a : args) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        ReplyPtr reply(static_cast<redisReply*>(
            redisCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lengths.data())));
        if (!reply) {
            // The connection broke: the next round connects again.
            redisFree(context);
            context = nullptr;
            continue;
        }
        if (reply->type == REDIS_REPLY_ERROR) {
            // Redis no longer knows the hash, as after a restart. Dropping the connection makes
            // the next round's Connect load all scripts again, and the hash already in args is
            // then valid.
            if (std::strncmp(reply->str, "NOSCRIPT", 8) == 0) {
                redisFree(context);
                context = nullptr;
                continue;
            }
            Log::Warningf("LOBBY redis error: {}", Str(reply.get()));
            return nullptr;
        }
        return reply;
    }
    return nullptr;
}

RedisLobbyStore::ReplyPtr RedisLobbyStore::Run(Script script, const std::vector<std::string>& args) {
    // Has to come before shas is read, since Connect fills it.
    if (!Connect()) return nullptr;
    // The number after the hash tells Redis how many of the arguments are keys; the rest become
    // ARGV. The hash is copied, so a reconnect inside Command that rebuilds shas does not disturb
    // it.
    std::vector<std::string> full = {"EVALSHA", shas[script], script == DropScript ? "1" : "0"};
    full.insert(full.end(), args.begin(), args.end());
    // Command reloads the scripts when Redis has lost them; the sha of a source never changes.
    return Command(full);
}

// The scripts answer with names of OnlineResult values, so a name changed on one side must change
// on the other. No reply means ServiceFailure.
OnlineResult RedisLobbyStore::ResultOf(const redisReply* r) {
    if (!r) return OnlineResult::ServiceFailure;
    return OnlineResults::FromName(Str(r));
}

// Builds a record from the flat list of HGETALL, where fields and values alternate, and the member
// count, which is kept apart from the hash. Attributes lose their prefix: "a:map" becomes "map".
// The prefix keeps an attribute called "owner" from overwriting the real owner field.
std::optional<LobbyRecord> RedisLobbyStore::ReadLobby(const std::string& id, long long count,
                                                      const redisReply* hash) {
    if (!hash || hash->type != REDIS_REPLY_ARRAY) return std::nullopt;
    LobbyRecord r;
    r.id = id;
    for (std::size_t i = 0; i + 1 < hash->elements; i += 2) {
        const std::string field = Str(hash->element[i]);
        const std::string value = Str(hash->element[i + 1]);
        if (field == "bucket")
            r.bucket = value;
        else if (field == "owner")
            r.owner = value;
        else if (field == "max")
            r.maxMembers = static_cast<int>(Int(hash->element[i + 1]));
        else if (field == "serial")
            r.serial = static_cast<std::uint64_t>(Int(hash->element[i + 1]));
        else if (field.rfind("a:", 0) == 0)
            r.attributes[field.substr(2)] = value;
    }
    // HGETALL on a missing key answers with an empty list, so a record without an owner means
    // there is no such lobby.
    if (r.owner.empty()) return std::nullopt;
    // The ids of other members stay in Redis; the owner is always one.
    r.members.assign(static_cast<std::size_t>(count > 0 ? count : 0), std::string());
    // Only the size and the first entry carry meaning: a count of 3 gives the owner and two empty
    // texts.
    if (!r.members.empty()) r.members[0] = r.owner;
    return r;
}

std::optional<std::string> RedisLobbyStore::UserOfDevice(const std::string& deviceId) {
    auto r = Command({"GET", DeviceKey(deviceId)});
    if (!r || r->type != REDIS_REPLY_STRING) return std::nullopt;
    return Str(r.get());
}

OnlineResult RedisLobbyStore::AddUser(const std::string& deviceId, const std::string& userId) {
    // NX makes Redis set the key only if it does not exist. It answers with a status when it did
    // and with nil when the device already has a user, which is how the results are told apart
    // below.
    auto r = Command({"SET", DeviceKey(deviceId), userId, "NX"});
    if (!r) return OnlineResult::ServiceFailure;
    return r->type == REDIS_REPLY_STATUS ? OnlineResult::Success : OnlineResult::DuplicateNotAllowed;
}

OnlineResult RedisLobbyStore::CreateLobby(LobbyRecord& lobby) {
    auto r = Run(CreateScript, {lobby.bucket, lobby.owner, std::to_string(lobby.maxMembers)});
    // CreateSource returns exactly the id and the serial; anything else is a failure, and the
    // caller's record is left unchanged.
    if (!r || r->type != REDIS_REPLY_ARRAY || r->elements != 2) return OnlineResult::ServiceFailure;
    lobby.id = Str(r->element[0]);
    lobby.serial = static_cast<std::uint64_t>(Int(r->element[1]));
    lobby.members = {lobby.owner};
    lobby.attributes.clear();
    return OnlineResult::Success;
}

OnlineResult RedisLobbyStore::SetAttributes(const std::string& lobbyId, const std::string& ownerId,
                                            const std::map<std::string, std::string>& attributes,
                                            const std::vector<std::string>& unique) {
    // The order must match what SetSource reads. One attribute "map" = "dust" that is to be unique
    // gives: lobby, owner, 1, map, dust, 1, map.
    std::vector<std::string> args = {lobbyId, ownerId, std::to_string(attributes.size())};
    for (const auto& [key, value] : attributes) {
        args.push_back(key);
        args.push_back(value);
    }
    args.push_back(std::to_string(unique.size()));
    args.insert(args.end(), unique.begin(), unique.end());
    auto r = Run(SetScript, args);
    return ResultOf(r.get());
}

std::vector<LobbyRecord> RedisLobbyStore::Search(const Query& query) {
    // Laid out as SearchSource expects: four fixed values, the last being the number of pairs,
    // then the pairs.
    std::vector<std::string> args = {query.bucket, std::to_string(query.minFreeSlots),
                                     std::to_string(query.maxResults), std::to_string(query.equals.size())};
    for (const auto& [key, value] : query.equals) {
        args.push_back(key);
        args.push_back(value);
    }
    std::vector<LobbyRecord> found;
    auto r = Run(SearchScript, args);
    if (!r || r->type != REDIS_REPLY_ARRAY) return found;
    for (std::size_t i = 0; i < r->elements; ++i) {
        const redisReply* item = r->element[i];
        // An entry of another shape is left out without giving up the rest.
        if (item->type != REDIS_REPLY_ARRAY || item->elements != 3) continue;
        if (auto lobby = ReadLobby(Str(item->element[0]), Int(item->element[1]), item->element[2]))
            found.push_back(std::move(*lobby));
    }
    return found;
}

OnlineResult RedisLobbyStore::Join(const std::string& lobbyId, const std::string& userId, LobbyRecord& out) {
    auto r = Run(JoinScript, {lobbyId, userId});
    if (!r || r->type != REDIS_REPLY_ARRAY || r->elements == 0) return OnlineResult::ServiceFailure;
    // The name is read before the size is checked, because a refusal such as LobbyTooManyPlayers
    // comes as a single element. out is written only on success.
    const OnlineResult result = ResultOf(r->element[0]);
    if (result != OnlineResult::Success) return result;
    if (r->elements != 3) return OnlineResult::ServiceFailure;
    auto lobby = ReadLobby(lobbyId, Int(r->element[1]), r->element[2]);
    if (!lobby) return OnlineResult::ServiceFailure;
    out = std::move(*lobby);
    return OnlineResult::Success;
}

OnlineResult RedisLobbyStore::Leave(const std::string& lobbyId, const std::string& userId) {
    auto r = Run(LeaveScript, {lobbyId, userId});
    return ResultOf(r.get());
}

OnlineResult RedisLobbyStore::Destroy(const std::string& lobbyId, const std::string& ownerId) {
    auto r = Run(DestroyScript, {lobbyId, ownerId});
    return ResultOf(r.get());
}

std::optional<LobbyRecord> RedisLobbyStore::Find(const std::string& lobbyId) {
    const std::string key = "vb:lobby:" + lobbyId;
    auto hash = Command({"HGETALL", key});
    // Members live in their own set under the lobby's key, so the count takes a second command.
    auto count = Command({"SCARD", key + ":m"});
    if (!hash || !count) return std::nullopt;
    return ReadLobby(lobbyId, Int(count.get()), hash.get());
}

OnlineResult RedisLobbyStore::Register(const std::string& userId, const std::string& socket,
                                       const std::string& endpoint) {
    // A plain SET, without NX, so a newer endpoint replaces the older one.
    auto r = Command({"SET", RendezvousKey(userId, socket), endpoint});
    return r ? OnlineResult::Success : OnlineResult::ServiceFailure;
}

void RedisLobbyStore::Unregister(const std::string& userId, const std::string& socket,
                                 const std::string& endpoint) {
    // The endpoint goes along so that DropSource can leave a newer registration in place.
    Run(DropScript, {RendezvousKey(userId, socket), endpoint});
}

std::optional<std::string> RedisLobbyStore::Resolve(const std::string& userId, const std::string& socket) {
    auto r = Command({"GET", RendezvousKey(userId, socket)});
    if (!r || r->type != REDIS_REPLY_STRING) return std::nullopt;
    return Str(r.get());
}
