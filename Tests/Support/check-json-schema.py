#!/usr/bin/env python3
"""Checks JSON documents against one of the project's JSON Schemas.

    check-json-schema.py SCHEMA FILE

FILE holds one JSON document per line (a JSON line of the monitor, or a feed); each is checked
against SCHEMA with Debian's python3-jsonschema. Every error is printed with its line and the
path to the offending member; the exit status is 1 when there is any, 2 when a line is no JSON.
"""
import json
import sys

import jsonschema


def main():
    schema_path, documents_path = sys.argv[1], sys.argv[2]
    with open(schema_path, encoding="utf-8") as schema_file:
        schema = json.load(schema_file)
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    validator = validator_class(schema)
    status = 0
    with open(documents_path, encoding="utf-8", errors="strict") as documents:
        for number, line in enumerate(documents, start=1):
            if not line.strip():
                continue
            try:
                document = json.loads(line)
            except ValueError as error:
                print(f"line {number}: not JSON: {error}")
                return 2
            for error in sorted(validator.iter_errors(document), key=lambda e: list(e.path)):
                path = "/".join(str(part) for part in error.absolute_path) or "(the document)"
                print(f"line {number}: {path}: {error.message}")
                status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
