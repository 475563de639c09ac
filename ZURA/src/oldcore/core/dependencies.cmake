# Outside libraries the PDF core links. Each area adds its own lines.
