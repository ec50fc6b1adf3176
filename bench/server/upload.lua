-- wrk: POSTs the replays named in LIST (one path a line), each once, in turn over all connections.
local list = os.getenv("LIST")
local bodies = {}
for path in io.lines(list) do
  local f = assert(io.open(path, "rb"))
  bodies[#bodies + 1] = f:read("*a")
  f:close()
end
local counter = 0
local thread_count = 0
local threads = {}

function setup(thread)
  thread:set("id", thread_count)
  thread_count = thread_count + 1
  table.insert(threads, thread)
end

function init(args)
  counter = id
  step = tonumber(os.getenv("THREADS") or "1")
  statuses = {}
end

request = function()
  local body = bodies[(counter % #bodies) + 1]
  counter = counter + step
  return wrk.format("POST", "/api/runs", {
    ["Authorization"] = "Bearer bench_token_0123456789abcdef",
    ["Content-Type"] = "application/octet-stream"}, body)
end

response = function(status, headers, body)
  statuses[status] = (statuses[status] or 0) + 1
end

function done(summary, latency, requests)
  for _, t in ipairs(threads) do
    local s = t:get("statuses")
    for code, n in pairs(s) do io.write(string.format("status %d: %d\n", code, n)) end
  end
end
