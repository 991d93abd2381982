// Keeps a failure while drawing one screen from taking down the whole layout.
import { Component, type ReactNode } from "react";

interface Props {
  render: (error: Error, retry: () => void) => ReactNode;
  children: ReactNode;
}

export class ErrorGuard extends Component<Props, { error: Error | null }> {
  override state = { error: null as Error | null };

  static getDerivedStateFromError(error: unknown) {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  override componentDidCatch(error: unknown) {
    console.error(error);
  }

  override render() {
    if (this.state.error) return this.props.render(this.state.error, () => this.setState({ error: null }));
    return this.props.children;
  }
}
