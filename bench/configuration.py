#!/usr/bin/env python3
"""Writes a benchmark's configuration to standard output: SITES sites, blocking on.

    python3 bench/configuration.py SITES [APPLICATIONS HOME] [--locked]

APPLICATIONS blocked applications run programs under HOME/bin that do not exist, so the agent
keeps looking for them; --locked adds a two-hour lock."""
import json
import sys
import uuid
from datetime import datetime, timedelta, timezone

arguments = [a for a in sys.argv[1:] if a != "--locked"]
sites_count = int(arguments[0])
applications_count = int(arguments[1]) if len(arguments) > 1 else 0
home = arguments[2] if len(arguments) > 2 else "/nonexistent"

activation = {"isEnabled": True, "updatedAt": "2026-01-01T00:00:00.000Z"}
if "--locked" in sys.argv[1:]:
    end = datetime.now(timezone.utc) + timedelta(hours=2)
    activation["lockedUntil"] = end.isoformat(timespec="milliseconds").replace("+00:00", "Z")
sites = [{"id": str(uuid.UUID(int=i + 1)), "domain": f"site{i}.example.com", "includesSubdomains": True,
          "createdAt": "2026-01-01T00:00:00.000Z"} for i in range(sites_count)]
applications = [{"id": str(uuid.UUID(int=10**9 + i)), "desktopFileID": f"org.example.App{i}.desktop",
                 "name": f"App {i}", "executables": [f"{home}/bin/app{i}"], "scripts": [f"{home}/bin/app{i}.sh"],
                 "createdAt": "2026-01-01T00:00:00.000Z"} for i in range(applications_count)]
print(json.dumps({"version": 1, "sites": sites, "applications": applications, "presets": [], "schedules": [],
                  "activation": activation}))
