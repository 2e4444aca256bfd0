#!/usr/bin/env python3
"""tinyproxy on its own loopback port with its own configuration file, for download tests.

Writes tinyproxy.conf and tinyproxy.log into --dir, optionally with Basic authentication, and the
port into --port-file once the proxy listens. Ends tinyproxy when the port file is removed or after
--lifetime seconds (a Windows test under Wine can start a Linux program but not end it).
"""
import argparse
import os
import socket
import subprocess
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--basic-auth")
    parser.add_argument("--lifetime", type=float, default=900)
    args = parser.parse_args()
    port = free_port()
    conf = os.path.join(args.dir, "tinyproxy.conf")
    lines = [
        "Port %d" % port,
        "Listen 127.0.0.1",
        "Timeout 60",
        "MaxClients 50",
        "Allow 127.0.0.1",
        "LogFile \"%s\"" % os.path.join(args.dir, "tinyproxy.log"),
        "LogLevel Info",
        "PidFile \"%s\"" % os.path.join(args.dir, "tinyproxy.pid"),
    ]
    if args.basic_auth:
        user, _, password = args.basic_auth.partition(":")
        lines.append("BasicAuth %s %s" % (user, password))
    with open(conf, "w") as f:
        f.write("\n".join(lines) + "\n")
    proxy = subprocess.Popen(["tinyproxy", "-d", "-c", conf], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            break
        except OSError:
            time.sleep(0.05)
    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(port))
    os.rename(args.port_file + ".tmp", args.port_file)
    end = time.time() + args.lifetime
    while os.path.exists(args.port_file) and time.time() < end and proxy.poll() is None:
        time.sleep(0.2)
    proxy.terminate()
    try:
        proxy.wait(5)
    except subprocess.TimeoutExpired:
        proxy.kill()


if __name__ == "__main__":
    main()
