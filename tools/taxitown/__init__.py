"""The bundled scenes of the taxi game, made by tools/make_content.py."""
