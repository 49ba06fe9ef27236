// The page as assistive technology gets it: Chromium's full accessibility
// tree through the DevTools protocol, with each node's role, name, value
// and description as plain texts.

async function accessibilityTree(page) {
  const cdp = await page.context().newCDPSession(page);
  try {
    const { nodes } = await cdp.send("Accessibility.getFullAXTree");
    return nodes.filter((n) => !n.ignored).map((n) => ({
      role: n.role ? n.role.value : "",
      name: n.name ? String(n.name.value) : "",
      value: n.value ? String(n.value.value) : "",
      description: n.description ? String(n.description.value) : "",
    }));
  } finally {
    await cdp.detach();
  }
}

// The one node of `role` whose name is `name`.
async function accessibleNode(page, role, name) {
  const found = (await accessibilityTree(page)).filter((n) => n.role === role && n.name === name);
  if (found.length !== 1) {
    throw new Error(`${found.length} nodes ${role} "${name}"`);
  }
  return found[0];
}

module.exports = { accessibilityTree, accessibleNode };
