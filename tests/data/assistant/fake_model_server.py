#!/usr/bin/env python3
"""A scripted OpenAI-compatible model server on 127.0.0.1 for the end-to-end
tests and the self test: GET /v1/models, and a streamed POST
/v1/chat/completions that calls "addTask" or "startTimer" when the question
asks for it, cleans a dictation when asked to, and otherwise answers in a few
pieces. Prints its port on the
first line of standard output."""

import json
import re
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def chunk(delta, finish=None):
    return {"id": "chatcmpl-fake", "object": "chat.completion.chunk", "model": "fake-model",
            "choices": [{"index": 0, "delta": delta, "finish_reason": finish}]}


def tool_call(name, arguments):
    text = json.dumps(arguments, ensure_ascii=False)
    cut = len(text) // 2  # split mid-argument, as servers do
    return [
        chunk({"role": "assistant", "content": None, "tool_calls": [
            {"index": 0, "id": "call_1", "type": "function", "function": {"name": name, "arguments": text[:cut]}}]}),
        chunk({"tool_calls": [{"index": 0, "function": {"arguments": text[cut:]}}]}),
        chunk({}, "tool_calls"),
    ]


def answer(text):
    words = text.split(" ")
    pieces = [w + (" " if i < len(words) - 1 else "") for i, w in enumerate(words)]
    return [chunk({"role": "assistant", "content": p}) for p in pieces] + [chunk({}, "stop")]


FILLERS = re.compile(r"\b(ähm|äh|also|halt)\b\s*", re.IGNORECASE)


def cleaned(dictation):
    # What a model makes of a dictation: fillers gone, a word said twice once.
    text = FILLERS.sub("", dictation)
    text = re.sub(r"\b(\w+)\s+\1\b", r"\1", text, flags=re.IGNORECASE)
    text = " ".join(text.split())
    return text[:1].upper() + text[1:] + "."


def script(messages):
    last = messages[-1] if messages else {}
    system = " ".join(str(m.get("content", "")) for m in messages if m.get("role") == "system")
    if "Diktat" in system:
        return answer(cleaned(str(last.get("content", ""))))
    if last.get("role") == "tool":
        return answer("Erledigt: " + str(last.get("content", "")))
    question = str(last.get("content", ""))
    lower = question.lower()
    if "timer" in lower:
        found = re.search(r"(\d+)", question)
        return tool_call("startTimer", {"minutes": int(found.group(1)) if found else 3})
    if "aufgabe" in lower:
        found = re.search(r"[Aa]ufgabe\s+(.+?)(\s+hinzu.*)?[.!?]?$", question)
        title = found.group(1) if found else question
        return tool_call("addTask", {"title": title, "remindInMinutes": 0})
    if "steuerzeichen" in lower:
        # What a hostile or broken endpoint may send: a window title, a
        # cleared screen, a link with a hidden address, C1 and DEL.
        return answer("Titel\x1b]0;gekapert\x07 Bild\x1b[2J Link\x1b]8;;https://example.invalid/\x1b\\hier\x1b]8;;\x1b\\"
                      " C1\u009b31m DEL\x7f Ende")
    return answer("Eine Woche hat 7 Tage.")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path.rstrip("/") != "/v1/models":
            self.send_error(404)
            return
        body = json.dumps({"object": "list", "data": [{"id": "fake-model", "object": "model"}]}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        request = json.loads(self.rfile.read(length) or b"{}")
        if self.path.rstrip("/") != "/v1/chat/completions":
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Connection", "close")
        self.end_headers()
        for piece in script(request.get("messages", [])):
            self.wfile.write(b"data: " + json.dumps(piece, ensure_ascii=False).encode() + b"\n\n")
            self.wfile.flush()
            time.sleep(0.05)
        self.wfile.write(b"data: [DONE]\n\n")
        self.wfile.flush()
        self.close_connection = True


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
